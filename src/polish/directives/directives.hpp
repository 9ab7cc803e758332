// Spoken directives: an instruction spoken at the end of a dictation (add an emoji, translate,
// change the tone or make the text concise, make a list, put a clause in brackets), recognised,
// cut off the dictation and handed back as a Directive; and the appliers of emoji and bracket
// directives (the C++ face of voxtrel.polish.directives).
//
// Every function takes text (code points) and returns new text, a record or no value; none keeps
// state between calls, none changes its arguments, none fails on ordinary text. Offsets and
// lengths are code points. "White space" is Python's str.isspace set (U+3000 included); a "word
// character" is Python's \w (a letter, a digit or numeral, or "_").
//
// Loading: the first call to any function builds the module's tables once (tables.hpp); when
// voxtrel.polish.directives is imported first, it builds them through Python (each sealed piece
// opened by voxtrel.assets._voxtrel_s); a C++-only caller gets them built through the C++ twin.
// Afterwards every table is read-only: every function is safe on any number of threads at once.
//
// Cost: every pattern is anchored, or searched once, and has no nested repetition: each call is
// linear in the length of its text (split_directive reads a 10,000-character dictation in about
// 0.2 ms and a 100,000-character one in about 2 ms; bench/bench_directives.py).
//
// Python names: the C++ name is the Python name without its leading underscore
// (`_last_clause` -> `last_clause`).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vx::directives {

using u32 = std::u32string;
using u32v = std::u32string_view;

// The longest clause, in code points, read as a directive (the final clause; a restatement and
// the attempt it corrects). 18 are read, 19 are not.
inline constexpr std::size_t MAX_CHARS = 18;
// The fewest word characters that must stay in a dictation once its directive is cut off.
inline constexpr std::size_t MIN_BODY_CHARS = 2;

// One recognised directive; Python sees it as the frozen dataclass Directive with these fields
// in this order. `kind` is "emoji", "translate", "tone", "list" or "bracket"; `emoji` is set
// (never empty) for "emoji" only, `lang` ("en", "ja", "zh") for "translate" only, `tone`
// ("正式", "口语", "精简", "客气") for "tone" only; a concision request is kind "tone" with
// tone "精简". `spoken` is the text the directive was read from.
struct Directive {
  u32 kind, spoken, emoji, lang, tone;
  friend bool operator==(const Directive&, const Directive&) = default;
};

// An offset into the text given and the directive found there.
using Found = std::pair<std::size_t, Directive>;

// ---- splitting a directive off a dictation (split.cpp) ----------------------------------
// (body, directive) when a directive ends `raw` (a restatement after a broken-off attempt is
// tried first, then the final clause) and at least MIN_BODY_CHARS word characters stay before
// it: the body is stripped at both ends, with a trailing comma and a filler left dangling after
// its last end mark cut off ("明天见。然后，加个表情" -> "明天见。"). Otherwise (raw, nullopt),
// raw exactly as given.
std::pair<u32, std::optional<Directive>> split_directive(u32v raw);
// The directive spoken as the final clause of `text` (2 to 18 characters once stripped), with
// the offset of that clause; its `spoken` is the clause with any addressing words.
// A clause after a comma, or addressed to the assistant ("请…", "帮我…"), must name the text
// ("这段话") to count as a translation, tone or list request.
std::optional<Found> last_clause(u32v text);

// ---- reading one clause (parse.cpp) -----------------------------------------------------
// The directive `tail` asks for, or nullopt: emoji, translation, tone, concision, list,
// brackets, tried in that order, each anchored at the start of `tail`. `spoken` is copied into
// the record. `addressed` or `after_comma` make a reference word required for a translation,
// tone or list request (`addressed` alone for concision); `loose` lets the verb of an emoji,
// translation or tone request go unsaid ("英语" after "翻译成日语，不对，").
std::optional<Directive> parse(u32v tail, u32v spoken, bool addressed = false,
                               bool after_comma = false, bool loose = false);

// ---- a directive restated after a broken-off attempt (corrected.cpp) --------------------
// "翻译成日语，不对，英语": an attempt, correction words (a clause of their own, or opening the
// final clause) and the restatement, at the very end of `text`. The offset is the start of the
// attempt's clause run (leading white space included); `spoken` runs from there to the end,
// trailing end marks, commas and blanks removed. Bracket requests are never restated.
std::optional<Found> corrected(u32v text);

// ---- applying emoji and bracket directives (apply.cpp) -----------------------------------
// `text` right-stripped, a lone final "。" dropped ("。。" keeps one), then `emoji`.
u32 apply_emoji(u32v text, u32v emoji);
// The last clause of `body` (cut at the ten separators, each piece stripped), or "" for none.
u32 bracket_target(u32v body);
// The clause of `text` most like `target` (Ratcliff/Obershelp ratio of the plain forms at least
// 0.6; the rightmost on a tie) put in "（" "）", with a comma before it and a "。" after it
// dropped, and a copy said right before it removed; the result stripped. `text` unchanged
// (white space kept) for a blank target, no clause, or no clause scoring 0.6.
u32 apply_bracket(u32v text, u32v target);
// `text` with every character that is not a word character, and every "_", removed.
u32 plain(u32v text);

}  // namespace vx::directives
