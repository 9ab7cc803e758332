// Spoken fillers and extras: what a speech transcript says and written Chinese leaves out.
//
//   drop_leading_filler(text)   `text` without a leading pause sound (嗯, 呃, 啊…) and a leading
//                               hesitation word (那个, 就是说…), or `text` unchanged: when a
//                               leading 嗯 is an answer (嗯，好的), when nothing matched, or when
//                               the cut would leave fewer than LEAD_FILLER_MIN_REST characters
//                               that are not white space. White space left at the start of the
//                               rest, and all white space at the end, stays.
//   drop_trailing_hum(text)     `text` without a final 嗯 that follows a mark (好的，嗯 -> 好的),
//                               with the "，", "," and spaces left at the end stripped; `text`
//                               unchanged when there is none, or when only white space would stay.
//   trim_spoken_extras(text)    the seven spoken-extra rules in order (asides and stray hums
//                               removed; 如果要是 -> 如果, 要需要 -> 需要, 红的或者 -> 红或者,
//                               任何的 -> 任何, 或者是 -> 或者, 这个这个 -> 这个), then the medial
//                               particles (drop_medial_particles), then 这个 used as a topic word.
//   drop_medial_particles(text) every modal particle before a comma inside a sentence goes,
//                               unless an answer stands right before it (好啊，) or it is a 吧
//                               whose clause goes on to a 不是 (你说吧，是不是). Every decision
//                               sees `text` as it was handed in.
//
// The patterns: the sealed ones (_LEAD_PAUSE to _TOPIC_ZHEGE) arrive opened and are
// compiled by FillerTables::build; `_TAIL_HUM` and rows 4 and 5 of the spoken extras are plain.
// A pattern that does not compile throws vx::re::error from build (the module's load fails).
//
// Every function is pure, keeps nothing between calls and may run on many threads at once
// over the same (read-only) FillerTables. Cost: linear in the length of the text. The answer
// test before a particle looks at the text before that particle as a text of its own; when the
// answer pattern is tied to the end of that text and short (see tied_to_end) only its last
// kAnswerReach characters are searched, with kAnswerContext more before them for look-behinds,
// which gives the same result in time linear in the length of the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/regex.hpp"
#include "polish/refiner/sealed_texts.hpp"

namespace vx::refiner {

using u32 = std::u32string;
using u32v = std::u32string_view;

// The fewest characters (not counting white space at either end) that must remain after
// drop_leading_filler cuts; fewer, and the text comes back whole.
inline constexpr std::size_t LEAD_FILLER_MIN_REST = 2;

// One row of the spoken extras: every match of `pattern` becomes `replacement`, literally.
struct SpokenExtra {
  vx::re::Regex pattern;
  u32 replacement;
};

struct FillerTables {
  vx::re::Regex lead_pause;              // _LEAD_PAUSE (sealed)
  vx::re::Regex answer_head;             // _ANSWER_HEAD (sealed)
  vx::re::Regex tail_hum;                // _TAIL_HUM
  vx::re::Regex lead_nage;               // _LEAD_NAGE (sealed)
  // _SPOKEN_EXTRAS: seven rows, _SPOKEN_EXTRAS_1 to _3 (sealed), two plain rows (4, 5),
  // _SPOKEN_EXTRAS_6 and _7 (sealed).
  std::vector<SpokenExtra> spoken_extras;
  vx::re::Regex medial_particle;         // _MEDIAL_PARTICLE (sealed)
  vx::re::Regex answer_before_particle;  // _ANSWER_BEFORE_PARTICLE (sealed)
  vx::re::Regex topic_zhege;             // _TOPIC_ZHEGE (sealed)
  bool answer_tied_to_end = false;       // the answer pattern may be searched in a window

  // Builds in the module's load order from the opened sealed texts; throws vx::re::error for
  // a pattern that does not compile.
  static FillerTables build(const SealedTexts& opened);
};

// How far back the answer before a particle is looked for, when its pattern is tied to the end.
inline constexpr std::size_t kAnswerReach = 48;
inline constexpr std::size_t kAnswerContext = 32;

// Whether every match of the pattern text `source` ends at the end of its subject and is at
// most kAnswerReach characters long, with look-behinds of at most kAnswerContext (the pattern
// analysis is core/regex's tail_reach). False whenever in doubt.
bool tied_to_end(u32v source);

u32 drop_leading_filler(const FillerTables& t, u32v text);
u32 drop_trailing_hum(const FillerTables& t, u32v text);
u32 trim_spoken_extras(const FillerTables& t, u32v text);
u32 drop_medial_particles(const FillerTables& t, u32v text);

}  // namespace vx::refiner
