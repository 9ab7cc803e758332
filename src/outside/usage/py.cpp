// voxtrel.usage: the fast-tier suffix of usage labels.
#include <nanobind/nanobind.h>

#include "outside/usage/usage.hpp"
#include "py/module.hpp"
#include "py/text.hpp"

VX_MODULE(usage, m) {
  m.doc() = "Usage labels: FAST_SUFFIX marks tokens used on the fast tier.";
  m.attr("FAST_SUFFIX") = vx::py::from_u32(vx::usage::FAST_SUFFIX);
}
