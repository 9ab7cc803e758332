// One binder per area of the core; module.cpp calls each once.
#pragma once
#include <nanobind/nanobind.h>

namespace vx::corepy {
void bind_text(nanobind::module_& m);
void bind_unicode(nanobind::module_& m);
void bind_json(nanobind::module_& m);
void bind_hash(nanobind::module_& m);
void bind_seqmatch(nanobind::module_& m);
void bind_pyhelpers(nanobind::module_& m);
void bind_sealed_fixture(nanobind::module_& m);
void bind_pinyin(nanobind::module_& m);
void bind_regex(nanobind::module_& m);
}  // namespace vx::corepy
