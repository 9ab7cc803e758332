// voxtrel._core: the shared core exposed to tests and benchmarks (not a public API).
#include <nanobind/nanobind.h>

#include "core/py/bind.hpp"

NB_MODULE(_core, m) {
  m.doc() = "Voxtrel's C++ text core, exposed for tests and benchmarks only.";
  vx::corepy::bind_text(m);
  vx::corepy::bind_regex(m);
}
