// One binder per area of the core; module.cpp calls each once.
#pragma once
#include <nanobind/nanobind.h>

namespace vx::corepy {
void bind_text(nanobind::module_& m);
void bind_regex(nanobind::module_& m);
}  // namespace vx::corepy
