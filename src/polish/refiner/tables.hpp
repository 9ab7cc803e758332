// The refiner's tables: every compiled pattern, class body and replacement the rules share,
// built once and read-only after.
//
// One table per concern, each made by its own `XTables::build` in the file of the rules that
// read it (UnwrapTables in unwrap.cpp, FillerTables in fillers.cpp, …); `Tables` holds them in
// the module's load order, so that each class body exists before the patterns made from it.
// The sealed texts arrive opened (SealedTexts: looked up by name, Id::kLeadPause); opening
// happens before any table is built, in index order.
//
// Loading order. The tables are built once per process, by exactly one of two loads:
//   install(opened, rewrites)  the Python module voxtrel.polish.refiner at import: the sealed
//                              texts opened by voxtrel.assets._voxtrel_s, the number rewrites
//                              looked up in voxtrel.polish.numbers (Python callables or the
//                              native functions);
//   tables()                   on first use by C++ when nothing was installed: the C++ twins
//                              (vx::assets::open_sealed and vx::numbers).
// A Python module whose C++ calls the refiner imports voxtrel.polish.refiner first, so the
// Python load always wins. If C++ built the tables first, a later `install` does not quietly
// keep them: it throws std::logic_error (the Python import fails, saying so), since the openers
// and rewrites it was handed would never be used. A second `install` throws the same way.
// A failure while building (a pattern that does not compile, a rewrite lookup that failed
// before) propagates and leaves nothing built, so a later load can try again. Thread-safe; the
// tables are never freed (they may hold Python callables and live as long as the process).
//
// Adding a rule: give its concern's table a member, build it in that table's `build`, and list
// it in `Tables::patterns` (the test hook through which every shipped pattern meets Python's re).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/named_patterns.hpp"
#include "core/regex.hpp"
#include "polish/refiner/fillers.hpp"
#include "polish/refiner/lists.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/sealed_texts.hpp"
#include "polish/refiner/single_items.hpp"

namespace vx::refiner {

using Regex = vx::re::Regex;

// A pattern of the module: a match-limit hit is reported through the module's logger.
inline Regex rx(u32v pattern, unsigned flags = vx::re::NONE) {
  return Regex(pattern, flags, "voxtrel.polish.refiner");
}

// The four outside number rewrites, applied in this order by the pipeline.
struct NumberRewrites {
  std::function<u32(u32v)> write_digits, spell_digits, group_mobile, half_hour;
};

struct Rule {
  Regex pattern;
  u32 replacement;  // a template (\1 … \3) or literal text
};

// Class bodies and the patterns several concerns share.
struct CommonTables {
  u32 han;         // _HAN, class body (sealed)
  u32 alnum;       // _ALNUM, class body
  u32 stop;        // _STOP, class body
  u32 cn_numeral;  // _CN_NUMERAL, class body (sealed)
  u32 closers;     // _CLOSERS
  Regex han_re;    // _HAN_RE
  Regex list_item;  // _LIST_ITEM

  static CommonTables build(const SealedTexts& sealed);
};

// Unwrapping (unwrap.cpp). _QUOTES is the fixed table there.
struct UnwrapTables {
  Regex fence;           // _FENCE (S)
  Regex label;           // _LABEL (sealed, I)
  Regex invisible;       // _INVISIBLE
  Regex line_end_space;  // _LINE_END_SPACE (M)
  Regex space_run;       // _SPACE_RUN
  Regex blank_lines;     // _BLANK_LINES

  static UnwrapTables build(const SealedTexts& sealed);
};

// Opaque spans (opaque.cpp).
struct OpaqueTables {
  Regex opaque;     // _OPAQUE (S), e-mail tried only at the start of a local-part run
  Regex opaque_at;  // _OPAQUE's alternatives, e-mail unguarded; anchored right after a span

  static OpaqueTables build(const CommonTables& common);
};

// Spacing and full-width punctuation (spacing.cpp). _TO_FULL_WIDTH is a function there.
struct SpacingTables {
  Regex half_after_han;     // _HALF_AFTER_HAN
  Regex loose_boundary;     // _LOOSE_BOUNDARY
  Regex loose_not_numeral;  // _LOOSE_NOT_NUMERAL
  Regex hashtag;            // _HASHTAG
  Regex spaced_boundary;    // _SPACED_BOUNDARY

  static SpacingTables build(const CommonTables& common);
};

// Sure homophones (homophones.cpp).
struct HomophoneTables {
  std::vector<Rule> sure;  // _SURE_HOMOPHONES, four rows (sealed patterns)
  Regex ji_sure;           // _JI_SURE (sealed)
  Regex ji_note;           // _JI_NOTE (sealed)
  Regex note_cues;         // _NOTE_CUES (sealed)
  Regex mail_cues;         // _MAIL_CUES (sealed)

  static HomophoneTables build(const SealedTexts& sealed);
};

// Letter sign-off and opener line (signoff.cpp).
struct SignoffTables {
  Regex greeting;         // _GREETING (sealed)
  Regex signoff;          // _SIGNOFF (sealed; groups word, name)
  Regex opener;           // _OPENER (sealed, S; groups lead, body)
  Regex repeated_opener;  // _REPEATED_OPENER (sealed)
  // Group indexes read by name, resolved once; a pattern without one fails the build
  // (std::invalid_argument).
  int signoff_word, signoff_name, opener_lead, opener_body;

  static SignoffTables build(const SealedTexts& sealed);
};

// End punctuation (endpunct.cpp).
struct EndTables {
  Regex question_end;    // _QUESTION_END (sealed)
  Regex ask_back;        // _ASK_BACK (sealed)
  Regex trailing_pause;  // _TRAILING_PAUSE, linear form

  static EndTables build(const SealedTexts& sealed);
};

// Chat style and sentence joining (chat_style.cpp, chat_join.cpp).
struct ChatTables {
  Regex chat_end;        // _CHAT_END
  Regex no_comma_end;    // _NO_COMMA_END
  Regex enum_continues;  // _ENUM_CONTINUES (sealed)
  Regex section_break;   // a run of blank lines: "\n", any white space, "\n"

  static ChatTables build(const SealedTexts& sealed, const CommonTables& common);
};

// Sentence breaks from the transcript (breaks.cpp).
struct BreakTables {
  Regex sentence_end;  // _BREAK

  static BreakTables build();
};

struct Tables {
  NumberRewrites numbers;  // bound before any table is built
  CommonTables common;
  UnwrapTables unwrap;
  OpaqueTables opaque;
  SpacingTables spacing;
  FillerTables fillers;  // fillers.hpp
  ListTables lists;      // _LIST_FIRST, _NUMBERED_LINE, _BULLET_LINE (plain): lists.hpp
  HomophoneTables homophones;
  SingleItemTables single_items;  // _SINGLE_NUMBERED_LINE, _INLINE_FULLWIDTH_NUMBER
  SignoffTables signoff;
  EndTables ends;
  ChatTables chat;
  BreakTables breaks;

  // Every table in the load order above. Throws vx::re::error for a pattern that does not
  // compile, std::invalid_argument for one that lacks a group the rules read.
  static Tables build(const SealedTexts& sealed, NumberRewrites rewrites);

  // Every compiled pattern, by the name the module gives it, in load order (a test hook).
  vx::re::PatternTable patterns() const;
};

// See "Loading order" above.
const Tables& install(const SealedTexts& opened, NumberRewrites rewrites);
const Tables& tables();
bool installed() noexcept;

}  // namespace vx::refiner
