// voxtrel.polish.paragraphs: the Python face of paragraph breaking. Conversion, GIL release,
// argument names and defaults only; the rules live in the C++ library (paragraphs.hpp).
#include <nanobind/nanobind.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <climits>
#include <cmath>
#include <span>

#include "polish/paragraphs/paragraphs.hpp"
#include "polish/paragraphs/tables.hpp"
#include "py/hooks.hpp"
#include "py/module.hpp"
#include "py/sealed.hpp"
#include "py/text.hpp"
#include "sealed/paragraphs.hpp"

namespace nb = nanobind;
using namespace nb::literals;
namespace pg = vx::paragraphs;
using pg::u32;
using pg::u32v;

namespace {

// An integer argument as Python compares it: any object with __index__ (int, bool), clamped to
// the range of int64 (every threshold and length here is far inside it). Else a TypeError.
std::int64_t to_int(nb::handle h) {
  nb::object index = nb::steal(PyNumber_Index(h.ptr()));
  if (!index.is_valid()) throw nb::python_error();
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow) return overflow > 0 ? LLONG_MAX : LLONG_MIN;
  if (v == -1 && PyErr_Occurred()) throw nb::python_error();
  return v;
}

// A length the model compares with its bounds: an int (any size) or a float.
double to_real(nb::handle h) {
  if (PyFloat_Check(h.ptr())) return PyFloat_AS_DOUBLE(h.ptr());
  const std::int64_t v = to_int(h);  // ints beyond int64 lie beyond every bound all the same
  return static_cast<double>(v);
}

// Python's own compiled pattern of a pattern text.
nb::object compiled(nb::handle re, u32v pattern) { return re.attr("compile")(vx::py::from_u32(pattern)); }

// The texts of any iterable of str, in order (as a Python loop over it would see them). Done
// here rather than by a list caster, so that a lone surrogate raises its UnicodeEncodeError
// instead of escaping a conversion that may not throw.
std::vector<u32> texts(nb::handle iterable) {
  std::vector<u32> out;
  for (nb::handle item : nb::iter(iterable)) out.push_back(vx::py::to_u32(item));
  return out;
}

std::vector<u32v> views(const std::vector<u32>& texts) { return {texts.begin(), texts.end()}; }

std::vector<u32> copies(const std::vector<u32v>& views) { return {views.begin(), views.end()}; }

nb::tuple bin_table(std::span<const pg::BinRow> rows) {
  nb::list out;
  for (const pg::BinRow& row : rows) {
    nb::object bound = std::isinf(row.bound) ? nb::object(nb::float_(row.bound))
                                             : nb::object(nb::int_(static_cast<long>(row.bound)));
    out.append(nb::make_tuple(bound, row.weight));
  }
  return nb::tuple(out);
}

void load(nb::module_& m) {
  namespace sealed = vx::sealed::paragraphs;
  m.attr("_VOXTREL_SEALED") = vx::py::sealed_tuple(sealed::kEntries, sealed::kCount);
  m.attr("_SEALED_NAMES") = vx::py::sealed_names(sealed::kNames);
  // The one sealed text, opened once by voxtrel.assets._voxtrel_s; an error it raises fails the
  // import unchanged.
  std::vector<u32> opened = vx::py::open_all_via_python(sealed::kEntries, sealed::kCount);
  const u32& top = opened[static_cast<std::size_t>(sealed::Id::kTopPriority)];
  pg::install(top);

  nb::module_ re = nb::module_::import_("re");
  m.attr("_CONTENT") = compiled(re, pg::CONTENT_PATTERN);
  m.attr("_SENTENCE") = compiled(re, pg::SENTENCE_PATTERN);
  m.attr("_LIST_LINE") = compiled(re, pg::LIST_LINE_PATTERN);
  m.attr("_NUMBERED") = compiled(re, pg::NUMBERED_PATTERN);
  m.attr("_TOP_PRIORITY") = compiled(re, top);
}

void constants(nb::module_& m) {
  m.attr("MIN_TOTAL") = pg::MIN_TOTAL;
  m.attr("SHORT_MIN_SENTENCES") = pg::SHORT_MIN_SENTENCES;
  m.attr("SHORT_MIN_CHARS") = pg::SHORT_MIN_CHARS;
  m.attr("SHORT_MIN_SIDE") = pg::SHORT_MIN_SIDE;
  m.attr("MIN_PARAGRAPH") = pg::MIN_PARAGRAPH;
  m.attr("MIN_TAIL") = pg::MIN_TAIL;
  m.attr("THRESHOLD") = pg::THRESHOLD;
  nb::dict markers;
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
  for (char32_t c : pg::ENDS_SENTENCE) ends.append(vx::py::from_u32(u32v(&c, 1)));
  m.attr("_ENDS_SENTENCE") = nb::tuple(ends);
  m.attr("TWO_PARAGRAPHS_BELOW") = pg::TWO_PARAGRAPHS_BELOW;
  m.attr("BY_LENGTH_FROM") = pg::BY_LENGTH_FROM;
  nb::list by_length;
  for (const pg::ParagraphCount& row : pg::PARAGRAPHS_BY_LENGTH) {
    nb::object bound = std::isinf(row.bound) ? nb::object(nb::float_(row.bound))
                                             : nb::object(nb::int_(static_cast<long>(row.bound)));
    by_length.append(nb::make_tuple(bound, row.count));
  }
  m.attr("_PARAGRAPHS_BY_LENGTH") = nb::tuple(by_length);
  m.attr("QUESTION_BONUS") = pg::QUESTION_BONUS;
  m.attr("LONG_BLOCK") = pg::LONG_BLOCK;
}

// A text-to-text step with an integer argument, run without the GIL.
template <u32 (*F)(u32v, std::int64_t)>
u32 with_int(const u32& text, nb::handle n) {
  const std::int64_t v = to_int(n);
  nb::gil_scoped_release nogil;
  return F(text, v);
}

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
  m.def("_bin", [](nb::handle value, nb::iterable table) {
    std::vector<pg::BinRow> rows;
    for (nb::handle row : table) rows.push_back({to_real(row[0]), nb::cast<double>(row[1])});
    const double v = to_real(value);
    try {
      return pg::bin(v, rows);
    } catch (const std::domain_error&) {
      std::string shown = nb::cast<std::string>(nb::repr(value));
      throw nb::value_error(("no row of the bin table has a bound above " + shown).c_str());
    }
  }, "value"_a, "table"_a);
  m.def("_marker_rate", &pg::marker_rate, "sentence"_a, kNoGil);
  m.def("break_probability", [](nb::handle current_length, nb::handle current_sentences,
                                const u32& next_sentence, nb::handle remaining, nb::handle total) {
    const double cl = to_real(current_length), r = to_real(remaining), t = to_real(total);
    const std::int64_t cs = to_int(current_sentences);
    nb::gil_scoped_release nogil;
    return pg::break_probability(cl, cs, next_sentence, r, t);
  }, "current_length"_a, "current_sentences"_a, "next_sentence"_a, "remaining"_a, "total"_a);

  // Paragraphs for a whole text.
  m.def("boundaries", [](nb::handle parts_in) {
    const std::vector<u32> parts = texts(parts_in);
    nb::gil_scoped_release nogil;
    return pg::boundaries(views(parts));
  }, "parts"_a);
  m.def("_two_paragraphs", [](nb::handle parts_in) {
    const std::vector<u32> parts = texts(parts_in);
    nb::gil_scoped_release nogil;
    return pg::two_paragraphs(views(parts));
  }, "parts"_a);
  m.def("paragraphize", &with_int<&pg::paragraphize>, "text"_a, "min_total"_a = pg::MIN_TOTAL);

  // The seam of two parts.
  m.def("new_paragraph_at_cut", [](const u32& before, const u32& after, nb::handle remaining,
                                   nb::handle total) {
    const double r = to_real(remaining), t = to_real(total);
    nb::gil_scoped_release nogil;
    return pg::new_paragraph_at_cut(before, after, r, t);
  }, "before"_a, "after"_a, "remaining"_a, "total"_a);

  // Merging short paragraphs, at most two, by length, long blocks.
  m.def("_joined", [](nb::handle blocks_in) {
    const std::vector<u32> blocks = texts(blocks_in);
    nb::gil_scoped_release nogil;
    return pg::joined(views(blocks));
  }, "blocks"_a);
  m.def("tidy", &pg::tidy, "text"_a, kNoGil);
  m.def("at_most_two", &with_int<&pg::at_most_two>, "text"_a, "limit"_a = pg::TWO_PARAGRAPHS_BELOW);
  m.def("_after_question", &pg::after_question, "sentence"_a, kNoGil);
  m.def("by_length", &with_int<&pg::by_length>, "text"_a, "start"_a = pg::BY_LENGTH_FROM);
  m.def("split_long_blocks", &with_int<&pg::split_long_blocks>, "text"_a, "limit"_a = pg::LONG_BLOCK);

  // Priority items first.
  m.def("prioritize", &pg::prioritize, "text"_a, kNoGil);

  // Test hook: every compiled pattern as (name, source, flags).
  m.def("_patterns", [] { return vx::py::pattern_list(pg::tables().patterns()); });
}
