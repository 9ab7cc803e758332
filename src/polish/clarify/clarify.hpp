// Spoken self-corrections: the corrections a speaker makes aloud inside a raw transcript,
// carried out before the transcript is polished (the C++ face of voxtrel.polish.clarify).
//
//   apply(text)   up to three passes; in each, the first of the five corrections below that
//                 finds something is applied, and the pass ends. Returns the corrected text, or
//                 `text` itself when none applies. A text that held nothing but a retraction
//                 comes back empty.
//
// The five corrections, each over the whole current text, each returning the whole corrected
// text or nullopt when it finds nothing to correct (an empty text is a result like any other):
//   apply_example         "我叫王敬，敬是安静的静" -> "我叫王静": a character explained by an
//                         example word is written as meant in the nearest same-sounding run
//                         ahead of the explanation, and the explanation goes.
//   apply_split           "我姓理，木子李。" -> "我姓李。": a surname spelled by its parts.
//   apply_radical         "我姓江，三点水的江" -> "我姓江": a radical description of a character
//                         already written ahead of it goes.
//   apply_retract         "甲。乙，刚才那句不算，丙" -> "甲。丙": the sentence before a spoken
//                         retraction goes with it.
//   apply_change_of_mind  "我们三点，不对，四点开会" -> "我们四点开会": an earlier clock time or
//                         day of the month corrected on the spot.
//
// Three ways in which the example-word rule keeps what was said (each a row of the tests):
//   - only the nearest run ahead of the explanation is rewritten, never the rest of the text:
//     "尊敬的王敬，敬是安静的静" -> "尊敬的王静" (尊敬 stays);
//   - an example word that holds nothing sounding like the named character, and names no
//     radical of it ("琳是王字旁的琳"), explains nothing: "钱是公司的钱，不能乱花" stays;
//   - a name of two or more characters said only inside its explanation is kept, written as
//     meant, in place of the explanation: "王静是安静的静，不是尊敬的敬" -> "王静，不是尊敬的敬".
//
// Text is code points; offsets and lengths are code points. A Han character is U+4E00-U+9FFF
// only. White space is Python's str.isspace set (Unicode White_Space and U+001C-U+001F). A
// text's reading is pypinyin's lazy_pinyin of it with default options (vx::pinyin).
//
// Loading: the first call builds the module's tables once (tables.hpp): the nine sealed pattern
// pieces opened in index order and every pattern compiled. When voxtrel.polish.clarify is
// imported first, each piece is opened by voxtrel.assets._voxtrel_s; a C++-only caller gets
// them opened through vx::assets::open_sealed. Afterwards everything is read-only: every
// function is safe on any number of threads at once, and none keeps state between calls.
//
// Cost: every pattern is linear in its text. apply runs at most fifteen corrections; the
// same-sound searches read one short window at a time, nearest first, and stop at the first
// hit (bench/bench_clarify.py).
//
// Python names: the C++ name is the Python name without its leading underscore
// (`_apply_example` -> `apply_example`, `_py` -> `py`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::clarify {

using u32 = std::u32string;
using u32v = std::u32string_view;

// ---- same sound and cutting -------------------------------------------------------------
// The reading of `text`: one toneless syllable per Han character, each maximal run of other
// characters as it stands.
std::vector<u32> py(u32v text);
// Same length and same reading, each side read by itself: same_sound(U"是", U"事") is true,
// same_sound(U"陈", U"程") false, same_sound(U"西", U"xi") false (lengths differ).
bool same_sound(u32v a, u32v b);
// The leftmost window of `word` with `target`'s length that sounds like `target`, as a view
// into `word`; nullopt when there is none. An empty target gives the empty window at 0.
std::optional<u32v> match_in(u32v word, u32v target);
// Every all-Han run of `target`'s length written differently from `target` but sounding like it
// rewritten as `target`, left to right without overlap: (U"章先生和章太太", U"张") ->
// U"张先生和张太太".
u32 replace_same_sound(u32v text, u32v target);
// `text` without the span [start, end), the seam mended: white space on both sides goes, a
// pause mark (，,、) left dangling before a mark or the end goes (an end mark the span carried
// at the very end taking its place), and running text on both sides is joined with "，".
// Offsets read like a Python slice's (negative ones count from the end; out of range clamps).
u32 cut(u32v text, std::int64_t start, std::int64_t end);

// ---- the five corrections ----------------------------------------------------------------
// What the named characters `x` should read, given the example word `y` and the character(s)
// named again `z`; nullopt when `x` already reads as meant or nothing meant can be found.
std::optional<u32> replacement(u32v x, u32v y, u32v z);
std::optional<u32> apply_example(u32v text);
std::optional<u32> apply_split(u32v text);
std::optional<u32> apply_radical(u32v text);
std::optional<u32> apply_retract(u32v text);
// "time" when the whole of `word` is a clock time, else "day" when it is a day of the month,
// else "".
u32v kind(u32v word);
std::optional<u32> apply_change_of_mind(u32v text);

// ---- the driver --------------------------------------------------------------------------
u32 apply(u32v text);

}  // namespace vx::clarify
