// voxtrel.polish.clarify: the Python face of the spoken self-corrections. Conversion, GIL
// release, argument names, and the module's constants as Python objects; the rules live in the
// C++ library (clarify.hpp).
//
// The compiled patterns Python sees (_EXAMPLE, _SPLIT, _RADICAL, _RETRACT, _SENTENCE_END,
// _CHANGE, _SUBJECT) are Python re patterns compiled from the very texts the C++ tables
// compiled, so their .pattern and .groupindex are the module's; the corrections themselves
// match with the C++ tables.
#include <nanobind/nanobind.h>

#include "polish/clarify/clarify.hpp"
#include "polish/clarify/tables.hpp"
#include "py/cast.hpp"
#include "py/module.hpp"
#include "py/sealed.hpp"
#include "sealed/clarify.hpp"

namespace nb = nanobind;
using namespace nb::literals;
namespace cl = vx::clarify;
using cl::u32;
using cl::u32v;

namespace {

// Builds the tables, opening the nine sealed pieces once each, in index order, through
// voxtrel.assets._voxtrel_s (an error it raises fails the import unchanged), and sets the
// module's constants in its load order. A pattern Python cannot compile fails the import with
// re.error.
void load(nb::module_& m) {
  namespace sealed = vx::sealed::clarify;
  const std::vector<u32> opened = vx::py::load_sealed(m, sealed::kEntries, sealed::kCount);
  const cl::Tables* built = nullptr;
  try {
    built = &cl::install([&](std::size_t i) { return opened[i]; });
  } catch (const vx::re::error& e) {
    nb::object error = nb::module_::import_("re").attr("error");
    PyErr_SetObject(error.ptr(), nb::str(e.what()).ptr());
    throw nb::python_error();
  }
  const cl::Tables& t = *built;
  nb::object compile = nb::module_::import_("re").attr("compile");
  auto compiled = [&](u32v source) { return compile(vx::py::from_u32(source)); };

  nb::dict surnames;
  for (const cl::Surname& s : cl::SPLIT_SURNAMES)
    surnames[vx::py::from_u32(s.spelled)] = vx::py::from_u32(s.surname);
  m.attr("SPLIT_SURNAMES") = surnames;

  m.attr("_HAN") = vx::py::from_u32(cl::HAN);
  m.attr("_PUNCT") = vx::py::from_u32(cl::PUNCT);
  m.attr("_BOUNDARY") = vx::py::from_u32(t.boundary);
  m.attr("_AFTER") = vx::py::from_u32(t.after);
  m.attr("_EXAMPLE") = compiled(t.example_source);
  m.attr("_SPLIT") = compiled(t.split_source);
  m.attr("_RADICAL") = compiled(t.radical_source);
  m.attr("_RETRACT") = compiled(t.retract_source);
  m.attr("_SENTENCE_END") = compiled(cl::SENTENCE_END);
  m.attr("_NUM_CH") = vx::py::from_u32(t.num_ch);
  m.attr("_TIME") = vx::py::from_u32(t.time);
  m.attr("_DAY") = vx::py::from_u32(t.day);
  m.attr("_CHANGE") = compiled(t.change_source);
  m.attr("_SUBJECT") = compiled(t.pieces[static_cast<std::size_t>(sealed::Id::kSubject)]);
}

const auto kNoGil = nb::call_guard<nb::gil_scoped_release>();

}  // namespace

VX_MODULE(clarify, m) {
  m.doc() = "Spoken self-corrections: example words, spelled surnames, radicals, retractions "
            "and changes of mind, applied to a raw transcript.";
  load(m);

  // Same sound and cutting.
  m.def("_py", [](const u32& text) {
    std::vector<u32> items;
    {
      nb::gil_scoped_release nogil;
      items = cl::py(text);
    }
    nb::list out;
    for (const u32& item : items) out.append(vx::py::from_u32(item));
    return nb::typed<nb::tuple, nb::str, nb::ellipsis>(nb::tuple(out));
  }, "text"_a);
  m.def("_same_sound", &cl::same_sound, "a"_a, "b"_a, kNoGil);
  // The window found is a view into `word`, which its caster holds until the result is read.
  m.def("_match_in", &cl::match_in, "word"_a, "target"_a, kNoGil);
  m.def("_replace_same_sound", &cl::replace_same_sound, "text"_a, "target"_a, kNoGil);
  m.def("_cut", [](const u32& text, vx::py::Index start, vx::py::Index end) {
    nb::gil_scoped_release nogil;
    return cl::cut(text, start, end);
  }, "text"_a, "start"_a, "end"_a);

  // The five corrections and the driver.
  m.def("_replacement", &cl::replacement, "x"_a, "y"_a, "z"_a, kNoGil);
  m.def("_apply_example", &cl::apply_example, "text"_a, kNoGil);
  m.def("_apply_split", &cl::apply_split, "text"_a, kNoGil);
  m.def("_apply_radical", &cl::apply_radical, "text"_a, kNoGil);
  m.def("_apply_retract", &cl::apply_retract, "text"_a, kNoGil);
  m.def("_kind", &cl::kind, "word"_a, kNoGil);  // a view of a constant text
  m.def("_apply_change_of_mind", &cl::apply_change_of_mind, "text"_a, kNoGil);
  m.def("apply", &cl::apply, "text"_a, kNoGil);
}
