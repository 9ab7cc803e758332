// Prompt building (the C++ face of voxtrel.polish.prompt): the system prompt of a prompt mode,
// filled from the mode's packaged template, and the user message of a polishing request — the
// scene lines, the text around the cursor and the dictation between tags, with every piece of
// user text shielded so that it can neither open nor close one of the message's own tags.
//
// Every length, cut and count is in code points. Every function is a pure function of its
// arguments, the module's tables and the template files; all are safe on any number of
// threads at once (the template cache takes a lock, never while it reads a file).
//
// Loading: the tables (sealed texts opened once, four patterns compiled) are built once per
// process: `install` from texts the Python module opened through voxtrel.assets._voxtrel_s,
// or, for a C++-only caller, on first use through the C++ twin of that opener. The texts that
// the Parts open at each use (the unknown-mode message, the cursor headings, the task line and
// the scene labels) are opened at each call through the installed Hooks.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/named_patterns.hpp"
#include "core/regex.hpp"
#include "polish/request/request.hpp"
#include "sealed/prompt.hpp"

namespace vx::prompt {

using u32 = std::u32string;
using u32v = std::u32string_view;
using Sealed = vx::sealed::prompt::Id;
using vx::polish::Request;

inline constexpr u32v RAW_OPEN = U"<dictation>", RAW_CLOSE = U"</dictation>";
inline constexpr u32v BEFORE_OPEN = U"<before_cursor>", BEFORE_CLOSE = U"</before_cursor>";
inline constexpr u32v AFTER_OPEN = U"<after_cursor>", AFTER_CLOSE = U"</after_cursor>";
inline constexpr std::size_t MAX_BEFORE_CHARS = 300;  // kept from the end of the text before
inline constexpr std::size_t MAX_AFTER_CHARS = 200;   // kept from the start of the text after
inline constexpr std::size_t MAX_LABEL_CHARS = 100;   // application name, window title
inline constexpr std::size_t MAX_PROMPT_TERMS = 30;   // screen terms looked at; people listed
inline constexpr std::size_t MAX_TERMS_CHARS = 300;   // the screen-terms line
inline constexpr std::size_t LONGFORM_STRUCTURE_MIN_CHARS = 150;
inline constexpr std::size_t SHORT_KEEP_MAX_CHARS = 80;
inline constexpr std::size_t LONG_ITEM_CHARS = 55;

// The prompt modes with a template, and their files, in table order.
inline constexpr std::pair<u32v, std::string_view> TEMPLATES[] = {
    {U"dictate", "dictate.txt"}, {U"translate", "translate.txt"}, {U"longform", "longform.txt"}};

// How the module reaches outside: the opener of sealed texts at their moment of use, and the
// reader of a template file. Either may throw; the error reaches the caller unchanged.
struct Hooks {
  std::function<u32(Sealed)> open;                              // default: vx::assets twin
  std::function<u32(const std::filesystem::path&)> read_text;  // default: vx::assets::read_text
};

// Everything the module binds at load, in load order.
struct Tables {
  std::filesystem::path template_dir;  // TEMPLATE_DIR: "templates" beside the module
  u32 empty_glossary;                  // EMPTY_GLOSSARY
  std::vector<std::pair<u32, u32>> language_names;  // LANGUAGE_NAMES, in order
  std::vector<std::pair<u32, u32>> kind_labels;     // KIND_LABELS, in order
  std::vector<std::pair<u32, u32>> task_nouns;      // TASK_NOUNS
  u32 default_task_noun;                            // DEFAULT_TASK_NOUN
  vx::re::Regex marker;                             // _MARKER (case-insensitive)
  u32 segment_note, segment_list_start, segment_list_goes_on;
  // PRONOUN_RULES: "dictate" then "translate"; each "她", "他", "" in that order.
  std::vector<std::pair<u32, std::vector<std::pair<u32, u32>>>> pronoun_rules;
  vx::re::Regex counted;  // _COUNTED
  u32 only_translate_note;
  vx::re::Regex short_fillers;  // _SHORT_FILLERS
  u32 short_keep_note, longform_filler_note, longform_structure_note, ordinal_paragraphs_note;
  vx::re::Regex item_ordinal;  // _ITEM_ORDINAL
  Hooks hooks;

  // Every compiled pattern, by name, in load order (a test hook).
  vx::re::PatternTable patterns() const {
    return {{"_MARKER", &marker},
            {"_COUNTED", &counted},
            {"_SHORT_FILLERS", &short_fillers},
            {"_ITEM_ORDINAL", &item_ordinal}};
  }
};

// Builds the tables from the entries opened at load (`opened[i]` is sealed entry i; the
// entries opened at each use may stand there as anything) once per process; throws
// std::logic_error when they already exist (core/load_once.hpp: built by C++ first, the texts
// and hooks handed in would go unused). A pattern that does not compile throws and installs
// nothing.
const Tables& install(const std::vector<u32>& opened, std::filesystem::path template_dir,
                      Hooks hooks);
// The tables, built through the C++ twins first if nothing installed them yet (the template
// folder is then the folder "templates" beside this library, which lies beside the module).
const Tables& tables();

// A mode without a template: the message is the sealed opening followed by Python's repr of
// the mode. A ValueError in Python.
class UnknownMode : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The name of a language as the prompts write it: `code` stripped and lower-cased, looked up
// ("en" English, "ja" Japanese, "zh" the sealed name); otherwise the stripped code as given.
u32 language_name(u32v code);

// Every "<dictation>", "<before_cursor>", "<after_cursor>" (or its closing form), in any letter
// case, with its angle brackets made full-width ("＜", "＞"). Keeps the length.
u32 shield(u32v text);

// The mode's template, stripped; read once per mode per process (a failed read is not kept).
// Throws UnknownMode for a mode without a template.
u32 template_text(u32v mode);

// The system prompt: the template with "{target_language}", then "{pronoun_rule}", then
// "{glossary}" replaced (the glossary goes in last and is never searched). Equal arguments
// give equal text for the life of the process.
u32 build_system_prompt(u32v mode, u32v target_lang = U"en", u32v glossary = U"",
                        u32v pronoun_default = U"");

// Whether the spoken numbered items of `raw` average more than LONG_ITEM_CHARS counted
// characters (from one item's start to the next; the last item is not measured).
bool ordinal_paragraphs(u32v raw);

// The scene lines of a request, joined with "\n".
u32 scene(const Request& request);
// The screen terms as one shielded line ("、" between), at most MAX_TERMS_CHARS long.
u32 terms_line(const std::vector<u32>& terms);
// `text` collapsed to one line, cut to MAX_LABEL_CHARS and shielded.
u32 one_line(u32v text);

// The user message: the scene, the text before and after the cursor, the translation-only
// note, the task line and the dictation, blocks joined with "\n\n".
u32 build_user_message(const Request& request);

}  // namespace vx::prompt
