// Text clean-up rules: finishing Chinese text by fixed rules, without the model and without
// stored state (the C++ face of voxtrel.polish.refiner).
//
// Every function takes text (code points) and returns new text, a list of spans or a truth
// value; none keeps state between calls, none changes its arguments, none fails on ordinary
// text. Offsets are code points. All patterns are compiled once (see tables.hpp) and are linear
// in the length of the text: every function handles a 100,000-character text in milliseconds.
//
// Loading: the module's tables are built once per process. Importing the Python module
// voxtrel.polish.refiner builds them through Python (sealed texts opened by
// voxtrel.assets._voxtrel_s, number rewrites looked up in voxtrel.polish.numbers); a C++-only
// caller gets them built on its first call through the C++ twins of those. A Python module
// whose C++ calls these functions imports voxtrel.polish.refiner first: were the tables already
// built by C++, that import fails rather than run without its openers and rewrites (tables.hpp).
// After that every table is read-only: all functions are safe on any number of threads at once.
//
// Python names: the C++ name is the Python name without its leading underscore
// (`_tight_han_latin` -> `tight_han_latin`). The app kinds that change anything are exactly
// "terminal" and "chat" (case-sensitive); any other value acts as "other".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::refiner {

using u32 = std::u32string;
using u32v = std::u32string_view;
using Span = std::pair<std::size_t, std::size_t>;  // [start, end) in code points
using ChatSentence = std::pair<u32, bool>;         // (text, ended with a "。")

inline constexpr int CHAT_LONG_CHARS = 40;  // a chat text from this length on counts as long
inline constexpr int OPENER_MIN_BODY = 40;  // the rest after an opener must hold more

// ---- opaque spans -----------------------------------------------------------------------
// The fenced and inline code, links, e-mail addresses and relative, absolute and drive paths
// of `text`, in increasing order, never overlapping; at each offset the first alternative
// that matches wins. Linear time (an e-mail address is only tried from the start of a run of
// its local-part characters, or right after an earlier span; same results as trying it at
// every offset).
std::vector<Span> opaque_spans(u32v text);

// ---- unwrapping (model output) -------------------------------------------------------------
// Removes U+200B U+200E U+200F U+2060 U+FEFF, turns "\r\n" and then "\r" into "\n", peels
// wrappers (code fence, a leading label, a pair of quotes) until none is left when
// `strip_wrappers`, else strips both ends; then tidies white space.
u32 clean(u32v text, bool strip_wrappers = true);
// Whether a growing reply starts with a wrapper: an opening quote, three backticks, or a label
// (after invisible characters and leading white space). False for the empty text.
bool wrapped_start(u32v text);
u32 unwrap(u32v text);           // all wrappers peeled, ends stripped
u32 strip_fence(u32v text);      // the body of a whole-text code fence, or `text`
u32 strip_label(u32v text);      // `text` without a label at its start
u32 strip_quotes(u32v text);     // the inside of one wrapping quote pair, or `text`
u32 tidy_whitespace(u32v text);  // line-end blanks, inner blank runs, blank lines, ends

// ---- finishing pipeline ------------------------------------------------------------------
// clean; stop unless the text holds Han; tighten Han-Latin; number rewrites and sure
// homophones (not "terminal"); full-width punctuation; end punctuation; question mark; chat
// style ("chat"); letter sign-off; Han-Latin spacing (`spaced` and not "terminal").
u32 normalize(u32v text, u32v app_kind = U"other", bool strip_wrappers = true,
              bool spaced = true);
// The beginning of a growing reply: the same up to full-width punctuation, then only the
// lone final "。" of list-item lines goes; empty for a text without Han or for "chat".
u32 normalize_partial(u32v text, u32v app_kind = U"other", bool spaced = true);

// ---- Han-Latin spacing and full-width punctuation ----------------------------------------
u32 space_han_latin(u32v text);        // exactly one space at each Han-Latin boundary
u32 fullwidth_punctuation(u32v text);  // , . ? ! : ; after Han -> full width, blanks after go
std::vector<Span> spacing_spans(u32v text);  // opaque spans, then hashtags (may overlap)
u32 tight_han_latin(u32v text, bool terminal = false);  // blanks at Han-Latin seams removed

// ---- end punctuation ---------------------------------------------------------------------
u32 question_mark(u32v text);          // right-stripped text + "？" for a question
bool ends_with_one_period(u32v text);  // ends in "。" not preceded by "。"
u32 drop_item_period(u32v line);       // a list item's lone final "。" goes
u32 drop_item_periods(u32v text);      // drop_item_period on every line of `text`
u32 final_punctuation(u32v text, u32v app_kind);  // item periods, pause marks, lone "。"

// ---- sure homophones ---------------------------------------------------------------------
u32 fix_sure_homophones(u32v text);

// ---- spoken fillers and extras (fillers.hpp) -------------------------------------------
// The polishing engine applies the first three in this order, after normalize.
u32 drop_leading_filler(u32v text);    // leading pause sound and hesitation word, or `text`
u32 drop_trailing_hum(u32v text);      // a final 嗯 after a mark, or `text`
u32 trim_spoken_extras(u32v text);     // spoken extras, medial particles, topic 这个
u32 drop_medial_particles(u32v text);  // modal particles before a comma, unless held

// ---- list markers (lists.hpp) ------------------------------------------------------------
u32 number_bullets(u32v text);     // "•"/"·" bullet lines -> "1. ", "2. ", …
u32 colon_before_list(u32v text);  // the line introducing a numbered list: "。" -> "："
u32 space_before_list(u32v text);  // an empty line between prose and a list's first item

// ---- single-item lists (single_items.hpp) ------------------------------------------------
std::vector<std::size_t> single_item_indices(const std::vector<u32>& lines);
u32 standardize_single_item_marker(u32v text);  // a lone "1．" item -> "1. " + its text
// Lone items lose their marker, joining a line above that ends in a colon; with
// `list_source`, only items whose text was a lone item's text there.
u32 single_item_paragraphs(u32v text, const std::optional<u32v>& list_source = std::nullopt);

// ---- letter sign-off and opener line -----------------------------------------------------
// A text opening with a greeting and ending with a closing word and a signer's name gets the
// sign-off as its own paragraph: body (closed by a sentence mark) + "\n\n" + word + "，" + name.
u32 letter_signoff(u32v text);
u32 opener_lead(u32v text);  // the opening phrase of `text`, or ""
// A text whose rest after its opening phrase holds more than OPENER_MIN_BODY content
// characters: lead + "：\n\n" + the rest (a closing recap that restates the opener cut off).
u32 opener_line(u32v text);
// `body` cut before a restatement of the opener; unchanged when nothing but separators would
// be left (nothing said is ever reduced to nothing).
u32 drop_repeated_opener(u32v body);

// ---- chat style and sentence joining -----------------------------------------------------
u32 chat_style(u32v text);        // a chat message: short ones on one line, long ones in paragraphs
u32 chat_paragraphs(u32v body);   // each paragraph on one line, one blank line between
u32 join_lines(const std::vector<u32>& lines);  // no separator; one space between ASCII alnums
void join_line_onto(u32& out, u32v line);    // join_lines one line at a time, in place
std::vector<ChatSentence> chat_sentences(u32v body);
u32 chat_join(u32v left, u32v right);  // "，" unless `left` already ends in a pause/end mark
u32 join_chat(const std::vector<ChatSentence>& sentences);

// ---- sentence breaks from the transcript -------------------------------------------------
// Puts the transcript's sentence marks back where the finished text has "，" after the same
// (aligned) content character; only for texts of 40+ content characters whose transcript has
// at least two more sentence ends. The result is exactly as long as `text`. The content
// characters are aligned exactly as difflib.SequenceMatcher(None, raw, text, autojunk=False)
// aligns them, in near-linear time also on repetitive text (align.hpp: 100,000 characters of
// 是吧 repeated take milliseconds, where difflib's own search takes seconds).
u32 restore_sentence_breaks(u32v text, u32v raw);

}  // namespace vx::refiner
