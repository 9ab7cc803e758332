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
      [](const std::string& text, std::optional<int> indent) {
        nb::gil_scoped_release unlocked;
        const json::Value v = json::parse(text);
        return indent ? json::dumps(v, *indent) : json::dumps(v);
      },
      "text"_a, "indent"_a = nb::none());
  m.def("float_repr", &json::float_repr, "x"_a);
}

}  // namespace vx::corepy
