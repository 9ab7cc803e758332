// voxtrel._core: the shared core exposed to tests and benchmarks (not a public API).
#include <nanobind/nanobind.h>

#include "core/py/bind.hpp"
#include "py/module.hpp"

VX_MODULE(_core, m) {
  m.doc() = "Voxtrel's C++ text core, exposed for tests and benchmarks only.";
  vx::corepy::bind_text(m);
  vx::corepy::bind_unicode(m);
  vx::corepy::bind_json(m);
  vx::corepy::bind_hash(m);
  vx::corepy::bind_seqmatch(m);
  vx::corepy::bind_pyhelpers(m);
  vx::corepy::bind_sealed_fixture(m);
  vx::corepy::bind_pinyin(m);
  vx::corepy::bind_regex(m);
}
