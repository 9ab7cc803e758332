#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>

#include "core/json.hpp"
#include "core/py/bind.hpp"
#include "py/text.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::corepy {

void bind_json(nb::module_& m) {

  // Reads a JSON text with the C++ reader and writes it back: on one line when indent is None,
  // else indented. ValueError for a text the reader refuses.
  m.def(
      "json_rewrite",
      [](nb::str doc, std::optional<int> indent) -> std::string {
        const std::string text = nb::cast<std::string>(doc);
        try {
          nb::gil_scoped_release unlocked;
          const json::Value v = json::parse(text);
          return indent ? json::dumps(v, *indent) : json::dumps(v);
        } catch (const json::parse_error& e) {
          // What json.loads raises: json.JSONDecodeError(msg, doc, pos).
          nb::object err = nb::module_::import_("json").attr("JSONDecodeError")(e.reason, doc, e.pos);
          PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(err.ptr())), err.ptr());
          throw nb::python_error();
        }
      },
      "text"_a, "indent"_a = nb::none());
  m.def("float_repr", &json::float_repr, "x"_a);
}

}  // namespace vx::corepy
