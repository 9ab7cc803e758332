// VX_MODULE(name, m): the one way an extension module starts. Every nanobind module of the
// library is written
//
//   VX_MODULE(refiner, m) {       // the last part of the dotted name, as PyInit_<name> needs
//     m.doc() = "...";
//     m.def(...);
//   }
//
// It is nanobind's NB_MODULE, with two differences:
//   - the Python logging sink is installed before the body runs (vx::log reaches Python's
//     logging from every module, whichever is imported first);
//   - a Python exception raised while the module initialises fails the import unchanged (the
//     same exception object, its own type and message), instead of being wrapped into an
//     ImportError. Modules whose load runs outside code (sealed-text openers, outside modules'
//     functions) promise that their import fails with that code's own error. A C++ exception
//     still becomes an ImportError carrying its message.
//
// It mirrors NB_MODULE_IMPL of the pinned nanobind (multi-phase init), so any other nanobind
// version fails the build here: compare the new NB_MODULE_IMPL with the macro below, bring the
// macro in step, then move the pin (here and in pyproject.toml) together.
#pragma once

#include <nanobind/nanobind.h>

#include "py/log.hpp"

#if NB_VERSION_MAJOR != 3 || NB_VERSION_MINOR != 1 || NB_VERSION_PATCH != 0 || NB_VERSION_DEV != 0
#error "VX_MODULE follows nanobind 3.1.0's module initialisation; check it against this version"
#endif

#define VX_MODULE_IMPL(name, variable)                                                       \
  static void vx_##name##_exec_impl(nanobind::module_);                                      \
  static int vx_##name##_exec(PyObject* m) {                                                 \
    nanobind::detail::internals = NB_CALL(nb_module_init)(NB_DOMAIN_STR, m);                 \
    if (!nanobind::detail::internals) return -1;                                             \
    vx::py::install_log_sink();                                                              \
    try {                                                                                    \
      vx_##name##_exec_impl(nanobind::borrow<nanobind::module_>(m));                         \
      return 0;                                                                              \
    } catch (nanobind::python_error& e) {                                                    \
      e.restore(); /* the original exception, unchanged */                                   \
    } catch (const std::exception& e) {                                                      \
      PyErr_SetString(PyExc_ImportError, e.what());                                          \
    }                                                                                        \
    return -1;                                                                               \
  }                                                                                          \
  static PyObject* vx_##name##_def = nullptr;                                                \
  extern "C" [[maybe_unused]] NB_EXPORT PyObject* PyInit_##name(void);                       \
  extern "C" PyObject* PyInit_##name(void) {                                                 \
    nanobind::detail::init_singletons();                                                     \
    if (!nanobind::detail::nb_backend_init(#name)) return nullptr;                           \
    if (!vx_##name##_def)                                                                    \
      vx_##name##_def =                                                                      \
          NB_CALL(module_new)(#name, nullptr, (void*)vx_##name##_exec, NB_ABI_MINOR_TAG);    \
    return vx_##name##_def;                                                                  \
  }                                                                                          \
  void vx_##name##_exec_impl(nanobind::module_ variable)

#define VX_MODULE(name, variable) VX_MODULE_IMPL(name, variable)
