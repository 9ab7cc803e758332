// The refiner's tables: every compiled pattern, class body and replacement the rules share,
// built once and read-only after.
//
// Members are declared in the module's load order, so the constructor builds them in that
// order: each class body exists before the patterns made from it, and the sealed texts are
// used in index order. The 29 sealed texts arrive already opened (`opened[i]` is entry i).
//
// Loading: `install` builds the tables from opened texts and number rewrites exactly once per
// process (later calls return the tables already built, and ignore their arguments); `tables`
// returns them, building them first through the C++ twins (vx::assets::open_sealed and
// vx::numbers) if nothing installed them yet. A failure while building (a pattern that does not
// compile, an opener that throws) propagates and leaves nothing installed, so a later load can
// try again. Thread-safe; the tables are never freed (they live as long as the process).
//
// Adding a rule: give it a member here, at its place in the load order, and initialise it in
// the constructor (tables.cpp). One file per concern uses it (fillers.cpp, lists.cpp, …).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/regex.hpp"
#include "polish/refiner/fillers.hpp"
#include "polish/refiner/lists.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/single_items.hpp"

namespace vx::refiner {

using Regex = vx::re::Regex;

// The four outside number rewrites, applied in this order by the pipeline.
struct NumberRewrites {
  std::function<u32(u32v)> write_digits, spell_digits, group_mobile, half_hour;
};

// Index of each sealed entry.
enum Sealed : std::size_t {
  kHan = 0, kLabel = 1, kLeadPause = 2, kAnswerHead = 3, kLeadNage = 4,
  kSpokenExtras1 = 5, kSpokenExtras2 = 6, kSpokenExtras3 = 7, kSpokenExtras6 = 8,
  kSpokenExtras7 = 9, kMedialParticle = 10, kAnswerBeforeParticle = 11, kTopicZhege = 12,
  kSureHomophones1 = 13, kSureHomophones2 = 14, kSureHomophones3 = 15, kSureHomophones4 = 16,
  kJiSure = 17, kJiNote = 18, kNoteCues = 19, kMailCues = 20, kCnNumeral = 21,
  kGreeting = 22, kSignoff = 23, kOpener = 24, kRepeatedOpener = 25, kQuestionEnd = 26,
  kAskBack = 27, kEnumContinues = 28,
  kSealedCount = 29,
};

struct Rule {
  Regex pattern;
  u32 replacement;  // a template (\1 … \3) or literal text
};

struct Tables {
  Tables(const std::vector<u32>& opened, NumberRewrites rewrites);

  NumberRewrites numbers;  // bound before any table is built

  u32 han;        // _HAN, class body (sealed)
  u32 alnum;      // _ALNUM, class body
  Regex han_re;   // _HAN_RE
  // _QUOTES is the fixed table in unwrap.cpp.
  Regex fence;           // _FENCE
  Regex label;           // _LABEL (sealed, I)
  Regex invisible;       // _INVISIBLE
  Regex line_end_space;  // _LINE_END_SPACE (M)
  Regex space_run;       // _SPACE_RUN
  Regex blank_lines;     // _BLANK_LINES
  u32 stop;              // _STOP, class body
  Regex opaque;          // _OPAQUE (S), e-mail tried only at the start of a local-part run
  Regex opaque_at;       // _OPAQUE's alternatives, e-mail unguarded; anchored right after a span
  // _TO_FULL_WIDTH is a function in spacing.cpp.
  Regex half_after_han;  // _HALF_AFTER_HAN
  Regex list_item;       // _LIST_ITEM
  // _LEAD_PAUSE, _ANSWER_HEAD, _TAIL_HUM, _LEAD_NAGE, _SPOKEN_EXTRAS, _MEDIAL_PARTICLE,
  // _ANSWER_BEFORE_PARTICLE, _TOPIC_ZHEGE (sealed 2-12), in that order: fillers.hpp.
  FillerTables fillers;
  ListTables lists;  // _LIST_FIRST, _NUMBERED_LINE, _BULLET_LINE (plain): lists.hpp
  std::vector<Rule> sure_homophones;  // _SURE_HOMOPHONES, four rows (sealed patterns)
  Regex ji_sure;     // _JI_SURE (sealed)
  Regex ji_note;     // _JI_NOTE (sealed)
  Regex note_cues;   // _NOTE_CUES (sealed)
  Regex mail_cues;   // _MAIL_CUES (sealed)
  SingleItemTables single_items;  // _SINGLE_NUMBERED_LINE, _INLINE_FULLWIDTH_NUMBER: single_items.hpp
  Regex loose_boundary;     // _LOOSE_BOUNDARY
  u32 cn_numeral;           // _CN_NUMERAL, class body (sealed)
  Regex loose_not_numeral;  // _LOOSE_NOT_NUMERAL
  Regex hashtag;            // _HASHTAG
  Regex spaced_boundary;    // _SPACED_BOUNDARY
  Regex greeting;           // _GREETING (sealed)
  Regex signoff;            // _SIGNOFF (sealed; groups word, name)
  Regex opener;             // _OPENER (sealed, S; groups lead, body)
  Regex repeated_opener;    // _REPEATED_OPENER (sealed)
  Regex question_end;       // _QUESTION_END (sealed)
  Regex ask_back;           // _ASK_BACK (sealed)
  Regex trailing_pause;     // _TRAILING_PAUSE, linear form
  u32 closers;              // _CLOSERS
  Regex chat_end;           // _CHAT_END
  Regex no_comma_end;       // _NO_COMMA_END
  Regex enum_continues;     // _ENUM_CONTINUES (sealed)
  Regex section_break;      // a run of blank lines: "\n", any white space, "\n"
  Regex brk;                // _BREAK
  // Group indexes read by name, resolved once.
  int signoff_word, signoff_name, opener_lead, opener_body;
};

const Tables& install(const std::vector<u32>& opened, NumberRewrites rewrites);
const Tables& tables();
bool installed() noexcept;

}  // namespace vx::refiner
