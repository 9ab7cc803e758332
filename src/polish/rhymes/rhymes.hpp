// Common-word sound-alikes: Han spans of a raw transcript that are no word by themselves but
// sound exactly like a common word of the packaged candidate list (the C++ face of
// voxtrel.polish.rhymes).
//
// The polishing engine's hint builder calls common_han_sound_alikes after its other sound-alike
// searches, to fill the room left under its cap of hints. A pair (heard, term) says that the
// two- or three-character span `heard` of the transcript may stand for the common word `term`:
// the toneless pinyin of `heard`, read by itself, equals that of `term` syllable by syllable.
//
// Tables (built once per process, read-only after; see Tables):
//   candidates    the words of common_han.txt (beside the module), file order, no repeats;
//                 the order is the order of preference
//   known         the candidates and the words of data/common_zh.txt: spans a hint may not cut
//   index         toneless reading (lazy_pinyin of the word) -> the first two indexed
//                 candidates with that reading; a candidate that holds a pronoun or number
//                 character, or that vx::hanwords calls everyday, is known but not indexed
//   char sounds   every code point U+4E00–U+9FFF that pypinyin's PINYIN_DICT lists -> its
//                 readings without tones, in the table's order, each at its first place
//   pronouns/numbers  the characters of the sealed _PRONOUNS_NUMBERS
//
// Word lists: cut into lines at Python's line breaks (CR LF is one); a line whose very first
// character is "#" is a comment; any other line holds words separated by runs of Python white
// space; a word counts at its first appearance only. load_words("a b\n#c\n b d") gives a, b, d.
//
// Loading: install() builds the tables from the texts the Python module read through
// voxtrel.assets (the opened _PRONOUNS_NUMBERS and the two word lists) exactly once per
// process; a C++-only caller gets them built on first use from the C++ twins (the sealed text
// opened by vx::assets::open_sealed, the lists read beside this library, which the package
// puts beside the module). A failure while building propagates and installs nothing.
//
// The search (common_han_sound_alikes) is bounded whatever the length of the transcript: at
// most MAX_WINDOWS windows, MAX_PROBES reading combinations, MAX_CHECKS index hits, and known
// words looked up over at most MAX_WINDOWS + 6 characters of any Han run; running out of a
// budget ends the call with the pairs found so far. It asks vx::hanwords (everyday_han,
// replaceable) and vx::pinyin (lazy_pinyin) directly and takes no Python lock. Every function
// here is pure and safe on any number of threads at once once the tables exist.
//
// Offsets and lengths are code points. Texts are compared exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::rhymes {

using u32 = std::u32string;
using u32v = std::u32string_view;

inline constexpr int MAX_WINDOWS = 2048;     // windows that fit in their run, skipped ones too
inline constexpr int MAX_PROBES = 8192;      // reading combinations looked up in the index
inline constexpr int MAX_CHECKS = 24;        // combinations found in the index
inline constexpr int MAX_ALTERNATIVES = 2;   // candidates kept per reading
inline constexpr std::size_t RUN_CUT = MAX_WINDOWS + 6;  // a Han run is cut to this many characters

// The first and last code points of a Han run (_HAN_RUN: "[\u4e00-\u9fff]+").
inline constexpr char32_t HAN_FIRST = 0x4E00;
inline constexpr char32_t HAN_LAST = 0x9FFF;
constexpr bool in_han_run(char32_t c) noexcept { return c >= HAN_FIRST && c <= HAN_LAST; }

using Pair = std::pair<u32, u32>;  // (heard, term)

// The words of one word list's text, in file order, each at its first appearance (see above).
// Never fails: every run of non-white-space characters of a non-comment line is a word.
std::vector<u32> load_words(u32v text);

// Opens the glossary-line split pattern (the sealed _GLOSSARY_SPLIT) once per glossary line.
using SplitOpener = std::function<u32()>;

// The glossary words: the glossary cut into lines at Python's line breaks, each line split with
// the pattern `open()` returns (opened anew for every line; Python's re.split, no limit), each
// piece stripped of white space, the non-empty pieces in order, duplicates kept. A line without
// a separator gives itself, stripped. The pattern text is compiled once per process for as long
// as the opener keeps returning the same text. A pattern that does not compile throws
// vx::re::error; an opener's exception propagates.
//   glossary_words(U"飞书（Feishu、飞鼠）\n\n 钉钉 ", opener) -> 飞书, Feishu, 飞鼠, 钉钉
std::vector<u32> glossary_words(u32v glossary, const SplitOpener& open);

// The search over glossary words already split (steps after the glossary's split): every
// occurrence in `raw` of a glossary word or of a `reserved` text blocks the offsets it covers
// (overlapping occurrences too; an empty text blocks nothing); glossary words are never
// proposed. Windows of three, then two characters are tried at each start of each Han run
// (cut to RUN_CUT); a window is skipped when its text was tried before, is a known or
// everyday word, holds a pronoun or number character, cuts a known word of two to six
// characters at either end, or touches a blocked offset. Each combination of its characters'
// readings (last character fastest) is looked up in the index; a hit is confirmed when
// lazy_pinyin of the window equals it, and then, when vx::hanwords::replaceable allows the
// span, gives (window, term) for each term not excluded; a hint blocks its span. The result
// is at most `limit` pairs in order of discovery; `limit` <= 0 gives none. Costs at most
// MAX_WINDOWS windows, MAX_PROBES index lookups, MAX_CHECKS confirmations.
std::vector<Pair> search(u32v raw, const std::vector<u32>& glossary_words, std::int64_t limit,
                         const std::vector<u32>& reserved);

// The whole search as the engine calls it: glossary_words with the C++ opener of the sealed
// split pattern (opened once per call, at the first glossary line: the twin always gives the
// same text), then search. `limit` <= 0 gives the empty result and opens nothing.
//   common_han_sound_alikes(U"我们下周做个付盘", U"", 8, {}) -> (付盘, 复盘)
std::vector<Pair> common_han_sound_alikes(u32v raw, u32v glossary = U"", std::int64_t limit = 8,
                                          const std::vector<u32>& reserved = {});

}  // namespace vx::rhymes
