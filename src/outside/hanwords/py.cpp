// voxtrel.hanwords: everyday Chinese words and word boundaries (see hanwords.hpp).
#include <nanobind/nanobind.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/vector.h>

#include <climits>

#include "outside/hanwords/hanwords.hpp"
#include "py/gil.hpp"
#include "py/text.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace {

// An offset argument: any int (or object with __index__); ints beyond 64 bits are clamped,
// which puts them out of range rather than raising.
std::int64_t offset(nb::handle h) {
  PyObject* index = PyNumber_Index(h.ptr());
  if (!index) throw nb::python_error();
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
  Py_DECREF(index);
  if (overflow > 0) return LLONG_MAX;
  if (overflow < 0) return LLONG_MIN;
  if (v == -1 && PyErr_Occurred()) throw nb::python_error();
  return v;
}

}  // namespace

NB_MODULE(hanwords, m) {
  namespace hw = vx::hanwords;
  m.doc() =
      "Everyday Chinese words and where words begin and end, over jieba's dictionary and its "
      "precise segmentation without HMM.";
  m.attr("EVERYDAY_MIN_FREQ") = hw::kEverydayMinFreq;

  m.def("everyday_han", [](std::u32string_view text) { return hw::everyday_han(text); }, "text"_a,
        "True when the text, as a whole, is an everyday Chinese word.");
  m.def(
      "replaceable",
      [](std::u32string_view text, nb::handle start, nb::handle end) {
        const std::int64_t s = offset(start), e = offset(end);
        nb::gil_scoped_release release;
        return hw::replaceable(text, s, e);
      },
      "text"_a, "start"_a, "end"_a,
      "True when text[start:end] may be replaced as a whole without cutting an everyday word.");
  m.def(
      "starts_a_word",
      [](std::u32string_view text, nb::handle index) {
        const std::int64_t i = offset(index);
        nb::gil_scoped_release release;
        return hw::starts_a_word(text, i);
      },
      "text"_a, "index"_a, "True when a word of the text's segmentation begins at index.");
  m.def(
      "word_spans",
      [](std::u32string_view text) {
        vx::py::release_for release(text.size());
        return hw::word_spans(text);
      },
      "text"_a, "The (start, end) spans of the words of jieba.cut(text, HMM=False), in order.");
  m.def("_frequency", [](std::u32string_view word) { return hw::frequency(word); }, "word"_a,
        "jieba's frequency of a dictionary word, 0 for any other text (for tests).");
}
