// Paragraph breaking: sentences, a small logistic paragraph-break model, and the layout steps
// built on it (the C++ face of voxtrel.polish.paragraphs).
//
// The polishing engine calls this library directly. Its final touch runs, each on the result of
// the one before and each with its default: tidy -> split_long_blocks -> paragraphize ->
// at_most_two -> by_length, and then prioritize whether or not that chain ran. The joining of
// parallel parts asks new_paragraph_at_cut at each seam with prose on both sides and runs tidy
// on the joined text; the model-chosen paragraphs and the splitting into parts use sentences.
//
// Text is code points; every length, offset and count is in code points, except where a
// function names content characters (U+4E00-U+9FFF, ASCII letters and digits). White space is
// Python's str.isspace set (vx::text::is_space: Unicode White_Space plus U+001C-U+001F). Lines
// are cut at "\n" only: a carriage return stays inside its line. A block is a piece of a
// stripped text between separators matching "\n\s*\n" (a run of white space holding two or
// more line feeds); paragraphs are written out with exactly "\n\n" between them.
//
// Every function is pure: no state, no logging, no files, no failure on ordinary text. Each is
// linear in the length of its text (by_length sorts its candidate breaks: n log n in the number
// of sentences). The break model does a fixed amount of work per call.
//
// Loading: the first call builds the module's tables once (std::call_once): the patterns and the
// one sealed text, _TOP_PRIORITY. When the Python module voxtrel.polish.paragraphs is imported
// first, it opens that text through voxtrel.assets._voxtrel_s; a C++-only caller gets it opened
// through vx::assets::open_sealed. After that everything is read-only: every function is safe
// on any number of threads at once.
//
// Python names: the C++ name is the Python name without its leading underscore
// (`_two_paragraphs` -> `two_paragraphs`); the constants keep their Python names.
//
// Floating point: the break model's weights are the doubles nearest to the decimals below, its
// score is summed left to right and its exponential is the C library's exp (which Python's
// math.exp calls), so probabilities -- and therefore which of two equal-looking breaks wins --
// are bit for bit those of the reference. The library is compiled without fast-math and
// without floating-point contraction; keep it that way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/regex.hpp"

namespace vx::paragraphs {

using u32 = std::u32string;
using u32v = std::u32string_view;

// ---- constants ------------------------------------------------------------------------------
inline constexpr int MIN_TOTAL = 70;            // paragraphize's default min_total; tidy (code points)
inline constexpr int SHORT_MIN_SENTENCES = 3;   // a short text needs this many sentences for a break
inline constexpr int SHORT_MIN_CHARS = 50;      // ... and this many content characters
inline constexpr int SHORT_MIN_SIDE = 15;       // each side of a short text's one break (code points)
inline constexpr int MIN_PARAGRAPH = 20;        // the fewest code points before a break
inline constexpr int MIN_TAIL = MIN_PARAGRAPH;  // the fewest code points after a break
inline constexpr double THRESHOLD = 0.35;       // a break needs a probability strictly above it
inline constexpr double MARKER_WEIGHT = 2.79;
inline constexpr double NO_MARKER = 1.18;
inline constexpr double BIAS = -0.22;
inline constexpr int TWO_PARAGRAPHS_BELOW = 120;  // at_most_two's default limit (content chars)
inline constexpr int BY_LENGTH_FROM = 150;        // by_length's default start (content chars)
inline constexpr double QUESTION_BONUS = 1.0;     // log-odds added to a break after a question
inline constexpr int LONG_BLOCK = 120;            // split_long_blocks' default limit (content chars)

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A bin table: rows in ascending order of bound; the last bound is infinity.
struct BinRow {
  double bound;
  double weight;
};
inline constexpr std::array<BinRow, 8> CURRENT_LENGTH{{{25, -1.34}, {40, -0.96}, {55, -0.24},
                                                       {70, 0.04}, {90, 0.36}, {120, 0.73},
                                                       {160, 0.95}, {kInfinity, 0.24}}};
inline constexpr std::array<double, 5> SENTENCES_SO_FAR{-0.77, -0.13, 0.22, 0.26, 0.2};
inline constexpr std::array<BinRow, 4> REMAINING{{{30, -0.74}, {60, -0.19}, {100, 0.07},
                                                  {kInfinity, 0.65}}};
inline constexpr std::array<BinRow, 5> TOTAL{{{70, 0.58}, {100, 0.71}, {150, 0.23}, {250, -0.43},
                                              {kInfinity, -1.31}}};

// The discourse markers that open a sentence, with their rates, in table order (the order of the
// Python dict MARKERS).
struct Marker {
  u32v key;
  double rate;
};
inline constexpr std::array<Marker, 27> MARKERS{{
    {U"另外，", 0.87}, {U"另外", 0.83},   {U"所以你", 0.8},  {U"至于", 0.72},   {U"所以我", 0.71},
    {U"所以", 0.69},   {U"其实我", 0.69}, {U"但是", 0.69},   {U"我想", 0.63},   {U"然后", 0.62},
    {U"目前", 0.59},   {U"这个", 0.58},   {U"其实", 0.57},   {U"我其实", 0.56}, {U"我还", 0.56},
    {U"而且", 0.55},   {U"当然", 0.55},   {U"反正", 0.53},   {U"你可以", 0.53}, {U"你帮我", 0.52},
    {U"如果我", 0.5},  {U"但我", 0.5},    {U"不过", 0.5},    {U"我认为", 0.5},  {U"我希望", 0.47},
    {U"我现在", 0.46}, {U"我们", 0.46},
}};

// (content-character bound, paragraph count): the first row whose bound exceeds a text's content
// characters gives the number of paragraphs by_length aims for.
struct ParagraphCount {
  double bound;
  int count;
};
inline constexpr std::array<ParagraphCount, 3> PARAGRAPHS_BY_LENGTH{
    {{230, 3}, {330, 4}, {kInfinity, 5}}};

// The characters after which a joined paragraph needs no "，" (one-character texts in Python).
inline constexpr u32v ENDS_SENTENCE = U"。！？!?…”’」』）)：:";

// Pattern texts (Python re syntax, compiled without flags).
inline constexpr u32v CONTENT_PATTERN = U"[\\u4e00-\\u9fffA-Za-z0-9]";
inline constexpr u32v SENTENCE_PATTERN =
    U"[^。！？!?]+[。！？!?]+[”’」』）)]*|[^。！？!?]+$";
inline constexpr u32v LIST_LINE_PATTERN = U"^\\s*(?:\\d{1,3}[.、)）]|[-•·*])\\s?";
// A numbered line: indent, number, mark, spacing, content. A number directly followed by "."
// and a digit is a decimal ("3.5公斤"), not an item number.
inline constexpr u32v NUMBERED_PATTERN = U"^(\\s*)(\\d{1,3})(\\.(?!\\d)|、)(\\s*)(\\S.*)$";

// ---- sentences and the break model ----------------------------------------------------------
// The sentences of `text`, in order, as views into `text` (valid while it lives): the
// non-overlapping matches of SENTENCE_PATTERN, left to right, less a final run of white space
// alone. Sentences are not stripped: each keeps the white space after the previous one's end.
// Only "。！？!?" end a sentence, with the closing marks ”’」』）) right after them; a terminator
// that follows no other character since the last sentence belongs to no sentence.
//   sentences(U"你好。 再见！") == {U"你好。", U" 再见！"}
std::vector<u32v> sentences(u32v text);

// The weight of the first row whose bound is strictly greater than `value`.
// Throws std::domain_error when no row qualifies (a NaN, or a table without an infinite bound).
double bin(double value, std::span<const BinRow> table);

// The rate of the marker that opens `sentence` after its leading "，", "," and " " (nothing else
// is skipped), trying its first 4, then 3, then 2 characters; nullopt when none is a marker.
std::optional<double> marker_rate(u32v sentence);

// The probability, strictly between 0 and 1, that a new paragraph begins with `next_sentence`,
// after a paragraph of `current_length` code points in `current_sentences` sentences, with
// `remaining` code points from the break on and `total` in all. A count above 5 weighs like 5;
// a count of 0 to -4 counts back from the end of SENTENCES_SO_FAR (as a Python index would);
// below -4 throws std::out_of_range. Lengths are compared with the bin bounds as numbers.
double break_probability(double current_length, std::int64_t current_sentences,
                         u32v next_sentence, double remaining, double total);

// ---- paragraphs for a whole text ---------------------------------------------------------
// The indexes (ascending) of the sentences that open a new paragraph, chosen in one greedy pass:
// at least MIN_PARAGRAPH code points since the last break, at least MIN_TAIL from the candidate
// on, and a probability strictly above THRESHOLD.
std::vector<std::size_t> boundaries(std::span<const u32v> parts);
// The sentences as one text with a single "\n\n" at the best-scored seam that leaves at least
// SHORT_MIN_SIDE code points on each side (the earliest of equal maxima; no threshold), each
// side stripped; nullopt when no seam qualifies.
std::optional<u32> two_paragraphs(std::span<const u32v> parts);
// A text without any "\n" and with two or more sentences, laid out in paragraphs: below
// `min_total` code points one break at most (three sentences and SHORT_MIN_CHARS content
// characters needed), else the breaks of `boundaries`; the result is stripped. Any other text,
// or one where no break is found, comes back unchanged.
u32 paragraphize(u32v text, std::int64_t min_total = MIN_TOTAL);

// ---- the seam of two parts -------------------------------------------------------------
// Whether the part that opens with `after` starts a new paragraph after the paragraph `before`:
// true when either side has no sentence; false when `before` is shorter than MIN_PARAGRAPH or
// `remaining` below MIN_TAIL; else whether the model says strictly more than THRESHOLD.
bool new_paragraph_at_cut(u32v before, u32v after, double remaining, double total);

// ---- merging short paragraphs ------------------------------------------------------------
// Blocks run together into one paragraph: line feeds inside a block are dropped, and "，" is put
// between two blocks unless the text before already ends in a sentence end (ENDS_SENTENCE), a
// pause mark (，,、；;) or ".". Where Latin meets Latin (an ASCII letter, digit or mark before,
// an ASCII letter or digit after) the join is one space, or ", " in place of "，":
//   joined({U"Hello\nworld", U"ok?", U"Yes"}) == U"Hello world, ok? Yes"
u32 joined(std::span<const u32v> blocks);
// The paragraph layout put in order: a text without "\n", or with a list line, comes back
// unchanged; blocks under MIN_TOTAL code points in all (line feeds not counted) become one
// paragraph; otherwise a paragraph shorter than MIN_PARAGRAPH absorbs the blocks after it, and a
// short last paragraph joins the one before it. Paragraphs are joined with "\n\n".
u32 tidy(u32v text);

// ---- at most two paragraphs --------------------------------------------------------------
// A text of three or more blocks, without list lines, with fewer than `limit` content
// characters, laid out again as two paragraphs at the best seam (two_paragraphs) of its blocks
// run together; any other text, or one without an admissible seam, comes back unchanged.
u32 at_most_two(u32v text, std::int64_t limit = TWO_PARAGRAPHS_BELOW);

// ---- paragraph count by length -----------------------------------------------------------
// Whether `sentence` ends with "？" or "?", after trailing white space and then trailing
// closing marks ”’」』）) are set aside.
bool after_question(u32v sentence);
// A text without list lines or single line breaks, with at least `start` content characters,
// laid out afresh in up to 3, 4 or 5 paragraphs (PARAGRAPHS_BY_LENGTH) at the best-scored
// sentence boundaries (a break after a question gets QUESTION_BONUS in log-odds; of equal
// probabilities the later boundary first), every paragraph keeping MIN_PARAGRAPH code points.
// Any other text, or one without an admissible boundary, comes back unchanged.
u32 by_length(u32v text, std::int64_t start = BY_LENGTH_FROM);

// ---- splitting long blocks ---------------------------------------------------------------
// The text stripped and rebuilt from its blocks with "\n\n" between them; a block of one line
// that does not open like a list line and holds more than `limit` content characters is cut
// at the breaks of `boundaries`.
u32 split_long_blocks(u32v text, std::int64_t limit = LONG_BLOCK);

// ---- priority items first ----------------------------------------------------------------
// In each run of two or more consecutive numbered lines (NUMBERED_PATTERN) that share one
// indent, the one item whose content holds top-priority wording (the sealed _TOP_PRIORITY),
// when it is not already first, moves to the front and the run is renumbered 1, 2, 3, … in
// ASCII digits; each line keeps its indent, mark, spacing and content. Every other line comes
// back unchanged; the result has as many lines as `text`.
u32 prioritize(u32v text);

// ---- the list-line pattern, for the engine -----------------------------------------------
// LIST_LINE_PATTERN compiled (shared, read-only); `is_list_line` matches it at the start of
// `line`, which is its own subject.
const vx::re::Regex& list_line();
bool is_list_line(u32v line);

}  // namespace vx::paragraphs
