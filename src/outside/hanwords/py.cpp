// voxtrel.hanwords: everyday Chinese words and word boundaries (see hanwords.hpp).
#include <nanobind/nanobind.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/vector.h>

#include "outside/hanwords/hanwords.hpp"
#include "py/cast.hpp"
#include "py/gil.hpp"
#include "py/module.hpp"

namespace nb = nanobind;
using namespace nb::literals;

VX_MODULE(hanwords, m) {
  namespace hw = vx::hanwords;
  m.doc() =
      "Everyday Chinese words and where words begin and end, over jieba's dictionary and its "
      "precise segmentation without HMM.";
  m.attr("EVERYDAY_MIN_FREQ") = hw::kEverydayMinFreq;

  // everyday_han and _frequency run with the GIL held; each is one trie walk over its argument.
  m.def("everyday_han", [](std::u32string_view text) { return hw::everyday_han(text); }, "text"_a,
        "True when the text, as a whole, is an everyday Chinese word.");
  m.def(
      "replaceable",
      [](std::u32string_view text, vx::py::Index start, vx::py::Index end) {
        // The GIL is released for the segmentation, so other Python threads run while it works;
        // only C++ values are used inside.
        nb::gil_scoped_release release;
        return hw::replaceable(text, start, end);
      },
      "text"_a, "start"_a, "end"_a,
      "True when text[start:end] may be replaced as a whole without cutting an everyday word.");
  m.def(
      "starts_a_word",
      [](std::u32string_view text, vx::py::Index index) {
        nb::gil_scoped_release release;
        return hw::starts_a_word(text, index);
      },
      "text"_a, "index"_a, "True when a word of the text's segmentation begins at index.");
  m.def(
      "word_spans",
      [](std::u32string_view text) {
        // release_for is given the text's length, which bounds the work of word_spans since that
        // is linear in it.
        vx::py::release_for release(text.size());
        return hw::word_spans(text);
      },
      "text"_a, "The (start, end) spans of the words of jieba.cut(text, HMM=False), in order.");
  // Leading underscore keeps this out of the public names; 0 marks any text that is not a
  // dictionary word.
  m.def("_frequency", [](std::u32string_view word) { return hw::frequency(word); }, "word"_a,
        "jieba's frequency of a dictionary word, 0 for any other text (for tests).");
}
