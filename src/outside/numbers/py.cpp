// voxtrel.polish.numbers: Chinese numbers in dictated text (see numbers.hpp for the rules).
#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>

#include <optional>
#include <string>

#include "outside/numbers/numbers.hpp"
#include "py/module.hpp"
#include "py/cast.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace {

using Rewrite = std::u32string (*)(std::u32string_view);

// A rewrite that changes nothing hands back the very object it was given.
nb::str rewrite(const vx::py::Str& text, Rewrite fn) {
  std::u32string out;
  {
    nb::gil_scoped_release release;
    out = fn(text.text);
  }
  return vx::py::same_or_new(text, out);
}

// int for a whole value, decimal.Decimal otherwise. Python refuses to read an int from more
// digits than sys.get_int_max_str_digits() allows (and to print one): such a whole value comes
// back as an integral Decimal, which compares equal to the int and prints in full.
nb::object to_python(const vx::numbers::Number& n) {
  const std::string s = n.to_string();
  if (n.is_integer()) {
    if (PyObject* o = PyLong_FromString(s.c_str(), nullptr, 10)) return nb::steal(o);
    if (!PyErr_ExceptionMatches(PyExc_ValueError)) throw nb::python_error();
    PyErr_Clear();
  }
  return nb::module_::import_("decimal").attr("Decimal")(s);
}

}  // namespace

VX_MODULE(numbers, m) {
  namespace vn = vx::numbers;
  m.doc() =
      "Chinese numbers in dictated text: the rewrites write_digits, spell_digits, group_mobile "
      "and half_hour (applied in that order), and parse, the exact value of one number text.";

  m.def("write_digits", [](const vx::py::Str& text) { return rewrite(text, vn::write_digits); },
        "text"_a, "Spoken amounts, percentages, dates and clock times written with digits.");
  m.def("spell_digits", [](const vx::py::Str& text) { return rewrite(text, vn::spell_digits); },
        "text"_a, "Digits read one by one (phone numbers, codes, years) written as digits.");
  m.def("group_mobile", [](const vx::py::Str& text) { return rewrite(text, vn::group_mobile); },
        "text"_a, "An 11-digit mobile number grouped 3-4-4 with spaces.");
  m.def("half_hour", [](const vx::py::Str& text) { return rewrite(text, vn::half_hour); }, "text"_a,
        "A clock time H点半 written H:30.");
  m.def(
      "parse",
      [](const std::u32string& in) -> nb::object {
        std::optional<vn::Number> r;
        {
          nb::gil_scoped_release release;
          r = vn::parse(in);
        }
        if (!r) return nb::none();
        return to_python(*r);
      },
      "text"_a, nb::sig("def parse(text: str) -> int | decimal.Decimal | None"),
      "The exact value of one number text (int or decimal.Decimal), or None when the text is "
      "not one number.");

  // The module's own rewrites, so that a caller can tell whether an attribute was replaced.
  m.attr("_NATIVE") = nb::make_tuple(m.attr("write_digits"), m.attr("spell_digits"),
                                     m.attr("group_mobile"), m.attr("half_hour"));
}
