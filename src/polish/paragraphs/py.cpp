// voxtrel.polish.paragraphs: the Python face of paragraph breaking. Conversion, GIL release,
// argument names and defaults only; the rules live in the C++ library (paragraphs.hpp).
#include <nanobind/nanobind.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <cmath>
#include <span>

#include "polish/paragraphs/paragraphs.hpp"
#include "polish/paragraphs/tables.hpp"
#include "py/hooks.hpp"
#include "py/module.hpp"
#include "py/sealed.hpp"
#include "py/cast.hpp"
#include "sealed/paragraphs.hpp"

namespace nb = nanobind;
using namespace nb::literals;
namespace pg = vx::paragraphs;
using pg::u32;
using pg::u32v;

namespace {

// Python's own compiled pattern of a pattern text.
nb::object compiled(nb::handle re, u32v pattern) { return re.attr("compile")(vx::py::from_u32(pattern)); }

// Views borrow from `texts`, so the vector must outlive every use of them; in the bindings below
// it is the converted argument, alive for the whole call.
std::vector<u32v> views(const std::vector<u32>& texts) { return {texts.begin(), texts.end()}; }

// pg::sentences returns views into its argument, whose storage ends with the call, so each view is
// copied into an owned string before the list goes back to Python.
std::vector<u32> copies(const std::vector<u32v>& views) { return {views.begin(), views.end()}; }

// A table's upper bound as Python writes it: an int, or float("inf") for the last row.
nb::object bound_of(double bound) {
  // The cast truncates a finite bound toward zero, so 120.0 gives 120 and 120.7 would also give
  // 120.
  return std::isinf(bound) ? nb::object(nb::float_(bound))
                           : nb::object(nb::int_(static_cast<long>(bound)));
}

// Each row becomes (bound, weight), so rows (50, 0.2) and (inf, 0.5) give ((50, 0.2), (inf, 0.5)).
// The result is a tuple, so Python code cannot change the table in place.
nb::tuple bin_table(std::span<const pg::BinRow> rows) {
  nb::list out;
  for (const pg::BinRow& row : rows) out.append(nb::make_tuple(bound_of(row.bound), row.weight));
  return nb::tuple(out);
}

// This runs before any binding is defined. `install` refuses tables that already exist, so nothing
// on the C++ side may call tables() before this point.
void load(nb::module_& m) {
  namespace sealed = vx::sealed::paragraphs;
  m.attr("_VOXTREL_SEALED") = vx::py::sealed_tuple(sealed::kEntries, sealed::kCount);
  m.attr("_SEALED_NAMES") = vx::py::sealed_names(sealed::kNames);
  // The one sealed text, opened once by voxtrel.assets._voxtrel_s; an error it raises fails the
  // import unchanged.
  std::vector<u32> opened = vx::py::open_all_via_python(sealed::kEntries, sealed::kCount);
  // `top` refers into `opened`, which stays alive to the end of this function and so covers both
  // of its uses below.
  const u32& top = opened[static_cast<std::size_t>(sealed::Id::kTopPriority)];
  // This builds the C++ tables from the same opened text that Python compiles below, so both sides
  // match against one priority pattern.
  pg::install(top);

  // Python's own `re` compiles the C++ pattern texts, which keeps the Python attributes and the
  // C++ matchers on identical sources.
  nb::module_ re = nb::module_::import_("re");
  m.attr("_CONTENT") = compiled(re, pg::CONTENT_PATTERN);
  m.attr("_SENTENCE") = compiled(re, pg::SENTENCE_PATTERN);
  m.attr("_LIST_LINE") = compiled(re, pg::LIST_LINE_PATTERN);
  m.attr("_NUMBERED") = compiled(re, pg::NUMBERED_PATTERN);
  m.attr("_TOP_PRIORITY") = compiled(re, top);
}

// These are Python values built from the C++ constants. Rebinding them in Python changes nothing
// that the C++ functions read.
void constants(nb::module_& m) {
  m.attr("MIN_TOTAL") = pg::MIN_TOTAL;
  m.attr("SHORT_MIN_SENTENCES") = pg::SHORT_MIN_SENTENCES;
  m.attr("SHORT_MIN_CHARS") = pg::SHORT_MIN_CHARS;
  m.attr("SHORT_MIN_SIDE") = pg::SHORT_MIN_SIDE;
  m.attr("MIN_PARAGRAPH") = pg::MIN_PARAGRAPH;
  m.attr("MIN_TAIL") = pg::MIN_TAIL;
  m.attr("THRESHOLD") = pg::THRESHOLD;
  nb::dict markers;
  // A key that appears twice in MARKERS keeps the rate of its last occurrence in the dict.
  for (const pg::Marker& mk : pg::MARKERS) markers[vx::py::from_u32(mk.key)] = mk.rate;
  m.attr("MARKERS") = markers;
  m.attr("CURRENT_LENGTH") = bin_table(pg::CURRENT_LENGTH);
  nb::list so_far;
  for (double w : pg::SENTENCES_SO_FAR) so_far.append(w);
  m.attr("SENTENCES_SO_FAR") = nb::tuple(so_far);
  m.attr("REMAINING") = bin_table(pg::REMAINING);
  m.attr("TOTAL") = bin_table(pg::TOTAL);
  m.attr("MARKER_WEIGHT") = pg::MARKER_WEIGHT;
  m.attr("NO_MARKER") = pg::NO_MARKER;
  m.attr("BIAS") = pg::BIAS;
  nb::list ends;
  // Each sentence-ending character is exposed as a one-character str.
  for (char32_t c : pg::ENDS_SENTENCE) ends.append(vx::py::from_u32(u32v(&c, 1)));
  m.attr("_ENDS_SENTENCE") = nb::tuple(ends);
  m.attr("TWO_PARAGRAPHS_BELOW") = pg::TWO_PARAGRAPHS_BELOW;
  m.attr("BY_LENGTH_FROM") = pg::BY_LENGTH_FROM;
  nb::list by_length;
  // These rows use the same bound convention as bin_table, with an int count in place of a weight.
  for (const pg::ParagraphCount& row : pg::PARAGRAPHS_BY_LENGTH)
    by_length.append(nb::make_tuple(bound_of(row.bound), row.count));
  m.attr("_PARAGRAPHS_BY_LENGTH") = nb::tuple(by_length);
  m.attr("QUESTION_BONUS") = pg::QUESTION_BONUS;
  m.attr("LONG_BLOCK") = pg::LONG_BLOCK;
}

// A text-to-text step with an integer argument (any __index__ object), run without the GIL.
template <u32 (*F)(u32v, std::int64_t)>
u32 with_int(u32v text, vx::py::Index n) {
  return F(text, n);
}

// The guard releases the GIL only after nanobind has converted the arguments, and takes it back
// before the result is converted.
const auto kNoGil = nb::call_guard<nb::gil_scoped_release>();

}  // namespace

VX_MODULE(paragraphs, m) {
  m.doc() = "Paragraph breaking: sentences, the paragraph-break model and the layout steps.";
  load(m);
  constants(m);

  // Sentences and the break model.
  m.def("sentences", [](const u32& text) {
    std::vector<u32> out;
    {
      nb::gil_scoped_release nogil;
      out = copies(pg::sentences(text));
    }
    return out;
  }, "text"_a);
  // This runs with the GIL held, because the error path calls repr on the original Python object.
  m.def("_bin", [](nb::handle value,
                   const std::vector<std::pair<vx::py::Real, vx::py::Real>>& table) {
    std::vector<pg::BinRow> rows;
    for (const auto& [bound, weight] : table) rows.push_back({bound, weight});
    const double v = vx::py::real(value);
    try {
      return pg::bin(v, rows);
    } catch (const std::domain_error&) {
      std::string shown = nb::cast<std::string>(nb::repr(value));
      throw nb::value_error(("no row of the bin table has a bound above " + shown).c_str());
    }
  }, "value"_a, "table"_a);
  m.def("_marker_rate", &pg::marker_rate, "sentence"_a, kNoGil);
  m.def("break_probability", [](vx::py::Real current_length, vx::py::Index current_sentences,
                                u32v next_sentence, vx::py::Real remaining, vx::py::Real total) {
    return pg::break_probability(current_length, current_sentences, next_sentence, remaining,
                                 total);
  }, kNoGil, "current_length"_a, "current_sentences"_a, "next_sentence"_a, "remaining"_a, "total"_a);

  // Paragraphs for a whole text.
  m.def("boundaries", [](const std::vector<u32>& parts) {
    nb::gil_scoped_release nogil;
    return pg::boundaries(views(parts));
  }, "parts"_a);
  m.def("_two_paragraphs", [](const std::vector<u32>& parts) {
    nb::gil_scoped_release nogil;
    return pg::two_paragraphs(views(parts));
  }, "parts"_a);
  // min_total defaults to the same MIN_TOTAL that the constants expose.
  m.def("paragraphize", &with_int<&pg::paragraphize>, kNoGil, "text"_a, "min_total"_a = pg::MIN_TOTAL);

  // The seam of two parts.
  m.def("new_paragraph_at_cut", [](u32v before, u32v after, vx::py::Real remaining,
                                   vx::py::Real total) {
    return pg::new_paragraph_at_cut(before, after, remaining, total);
  }, kNoGil, "before"_a, "after"_a, "remaining"_a, "total"_a);

  // Merging short paragraphs, at most two, by length, long blocks.
  m.def("_joined", [](const std::vector<u32>& blocks) {
    nb::gil_scoped_release nogil;
    return pg::joined(views(blocks));
  }, "blocks"_a);
  m.def("tidy", &pg::tidy, "text"_a, kNoGil);
  m.def("at_most_two", &with_int<&pg::at_most_two>, kNoGil, "text"_a, "limit"_a = pg::TWO_PARAGRAPHS_BELOW);
  m.def("_after_question", &pg::after_question, "sentence"_a, kNoGil);
  m.def("by_length", &with_int<&pg::by_length>, kNoGil, "text"_a, "start"_a = pg::BY_LENGTH_FROM);
  m.def("split_long_blocks", &with_int<&pg::split_long_blocks>, kNoGil, "text"_a, "limit"_a = pg::LONG_BLOCK);

  // Priority items first.
  m.def("prioritize", &pg::prioritize, "text"_a, kNoGil);

  // Test hook: every compiled pattern as (name, source, flags).
  m.def("_patterns", [] { return vx::py::pattern_list(pg::tables().patterns()); });
}
