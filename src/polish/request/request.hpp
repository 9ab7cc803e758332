// The polishing request as C++ sees it: the fields of the polisher's PolishRequest record, one
// member each, with the record's defaults. The prompt builder reads it, and the polishing
// engine builds and copies it; on the Python side the record is a frozen dataclass of the
// polisher module, read field by field by vx::py::read_request (py/request.hpp), so that any
// object with these attributes (a test's own record, say) serves as well.
//
// A plain value: copy it to change it, share it freely between threads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vx::polish {

using TextPair = std::pair<std::u32string, std::u32string>;

struct Request {
  std::u32string raw;                        // the transcript
  std::u32string mode = U"dictate";          // "dictate" or "translate"
  std::u32string target_lang = U"en";        // language code of a translation's target
  std::u32string app_kind = U"other";        // ai, editor, browser, other, work_chat, chat, terminal
  std::u32string app_name;                   // the target application's name
  std::u32string window_title;               // the target window's title
  std::u32string text_before;                // text before the cursor
  std::u32string text_after;                 // text after the cursor
  std::vector<std::u32string> screen_terms;  // terms read off the screen, in order
  std::u32string glossary;                   // the user's glossary, one entry a line
  std::vector<TextPair> sound_alikes;        // (heard, meant) pairs shown to the model
  std::vector<TextPair> pack_hints;          // further (heard, meant) pairs
  std::vector<TextPair> rejected_hints;      // (heard, meant) pairs the user rejected
  std::u32string pronoun_default;            // "", or the default pronoun ("他", "她", …)
  std::vector<TextPair> people;              // (name, pronoun) pairs
  std::pair<std::int64_t, std::int64_t> segment{0, 0};  // (part, parts); (0, 0): whole
  bool insist_list = false;                  // the answer must be a list
  bool only_translate = false;               // the answer must be the translation alone
};

}  // namespace vx::polish
