// vx::hanwords — everyday Chinese words and where words begin and end in a text.
//
// The word list is jieba 0.42.1's dictionary (about 349,000 words with corpus frequencies),
// turned into a trie at build time by tools/export_hanwords.py and embedded in the core
// library: nothing is read or built when the library loads.
//
// Segmentation reproduces jieba's precise mode without its HMM, `jieba.cut(text, HMM=False)`,
// exactly (the differential test compares the two):
//   * The text is cut into blocks: maximal runs of jieba's word characters (U+4E00–U+9FD5,
//     ASCII letters and digits, and + # & . _ % -) and runs of everything else.
//   * In a run of other characters every character is a word of its own, except that "\r\n"
//     is one word.
//   * A run of word characters is cut along the route of highest probability through the
//     graph of dictionary words (a word weighs log(freq) - log(total); a character that starts
//     no dictionary word weighs log(1) - log(total)); of two equal routes the one whose first
//     word is longer wins, as in jieba's calc. Along the route, consecutive one-character
//     words that are ASCII letters or digits are merged into one word ("abc", "3g").
//
// Everyday word: a dictionary word made only of Han characters U+4E00–U+9FFF whose jieba
// frequency is at least kEverydayMinFreq, unless it has three or more characters and jieba
// tags it as a person's name (nr, nrt, nrfg). The rule is the same for every length, so common
// single characters (的, 我) are everyday and rare ones are not.
//
// Thread-safety: every function may be called from any number of threads at once; the table
// is read-only data of the library, checked once on first use (a function-local static), and
// each call keeps its working state on its own stack.
//
// Offsets count code points; a span [start, end) runs up to, not including, end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::hanwords {

// The frequency at or above which a dictionary word is everyday. Chosen by reading jieba's
// frequencies: at 200 the everyday words number about 24,000 (16,000 of two characters,
// 3,000 of three). Everyday speech and office words pass (我们 98740, 今天 15960, 开会 1302,
// 周末 654, 开心 487, 没关系 237, 请假 229, 报销 232); rare words, most names and jargon stay
// out (周杰伦 89, 拓扑 146, 乙酰 36, 复盘 5, 飞书 3). Below about 200 the list fills with names
// from jieba's novels and with technical terms; above it, words such as 周五 (269) and
// 没关系 (237) drop out. Frequent three-character names (毛泽东, 韦小宝) are kept out by the
// name tag instead. Words of modern office life that jieba's corpus rarely saw (文档 181,
// 表格 191, 快递 100) are not everyday, which leaves them free to be proposed as hints.
inline constexpr std::uint32_t kEverydayMinFreq = 200;

using Span = std::pair<std::size_t, std::size_t>;

// The words of `jieba.cut(text, HMM=False)` as code-point spans, in order; they cover the
// text without gaps. The empty text gives no spans. Cost: linear in the text times the longest
// dictionary word (16 characters).
std::vector<Span> word_spans(std::u32string_view text);

// True when the text, as a whole, is an everyday word (see above). Nothing is stripped; the
// empty text and any text with a character outside U+4E00–U+9FFF give false. Cost: one trie
// walk over the text.
bool everyday_han(std::u32string_view text);

// True when text[start, end) may be replaced as a whole without cutting an everyday word:
// no everyday word of the segmentation (word_spans) begins before start and ends after it, nor
// begins before end and ends after it. Only the segmentation counts, not every dictionary word
// that happens to overlap a boundary. An empty span (start >= end), a span that leaves the
// text, and any negative offset give false (offsets never count from the end). Cost: the
// segmentation of the one or two blocks that hold the boundaries.
bool replaceable(std::u32string_view text, std::int64_t start, std::int64_t end);

// True when a word of the segmentation begins at index: true at 0 of a non-empty text, false
// for index < 0 or index >= the text's length. Cost: the segmentation of the index's block.
bool starts_a_word(std::u32string_view text, std::int64_t index);

// The dictionary: jieba's frequency of a word (0 when it is not a word of the dictionary).
// For tests and the everyday rule; cost: one trie walk.
std::uint32_t frequency(std::u32string_view word);

}  // namespace vx::hanwords
