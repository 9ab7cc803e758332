// voxtrel.polish.aliases: the Python face of the model aliases (aliases.hpp).
#include <nanobind/nanobind.h>

#include "polish/aliases/aliases.hpp"
#include "py/module.hpp"
#include "py/cast.hpp"

namespace nb = nanobind;
using namespace nb::literals;

// Builds two module attributes at import from vx::aliases::MODELS: the tuple _MODELS of model
// identifiers in table order, and the dict _ALIASES from each identifier to its model_alias. It
// also exposes model_alias and log_aliases to Python. A repeated identifier would appear twice in
// _MODELS but only once in _ALIASES.
VX_MODULE(aliases, m) {
  m.doc() = "Short aliases (M1 to M5) of the model identifiers, for log lines.";
  nb::list models;
  nb::dict aliases;
  for (std::size_t i = 0; i < vx::aliases::MODELS.size(); ++i) {
    nb::str id = vx::py::from_u32(vx::aliases::MODELS[i]);
    models.append(id);
    aliases[id] = vx::py::from_u32(vx::aliases::model_alias(vx::aliases::MODELS[i]));
  }
  m.attr("_MODELS") = nb::tuple(models);
  m.attr("_ALIASES") = aliases;
  // The u32string_view overload is taken; the argument is converted before the call guard drops
  // the GIL for the C++ work.
  m.def("model_alias", nb::overload_cast<std::u32string_view>(&vx::aliases::model_alias),
        "model_id"_a, nb::call_guard<nb::gil_scoped_release>());
  m.def("log_aliases", nb::overload_cast<std::u32string_view>(&vx::aliases::log_aliases),
        "text"_a, nb::call_guard<nb::gil_scoped_release>());
}
