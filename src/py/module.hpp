// VX_MODULE(name, m): nanobind's NB_MODULE, except that a Python exception raised while the
// module initialises fails the import unchanged (the same exception object, its own type and
// message), instead of being wrapped into an ImportError. Modules whose load runs outside code
// (sealed-text openers, outside modules' functions) promise that their import fails with that
// code's own error. A C++ exception still becomes an ImportError carrying its message.
//
// Mirrors NB_MODULE_IMPL of the pinned nanobind (multi-phase init); keep the two in step when
// nanobind is upgraded.
#pragma once

#include <nanobind/nanobind.h>

#define VX_MODULE_IMPL(name, variable)                                                       \
  static void vx_##name##_exec_impl(nanobind::module_);                                      \
  static int vx_##name##_exec(PyObject* m) {                                                 \
    nanobind::detail::internals = NB_CALL(nb_module_init)(NB_DOMAIN_STR, m);                 \
    if (!nanobind::detail::internals) return -1;                                             \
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
