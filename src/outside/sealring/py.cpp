// voxtrel._sealring: the asset key as the module's one attribute, KEY (bytes, length 32).
//
// Written against the plain C API on purpose: the module holds KEY and nothing else (no
// function, class or other constant), and loading it imports nothing.
#include <Python.h>

#include "outside/sealring/sealring.hpp"

namespace {

int exec_sealring(PyObject* m) {
  const auto& k = vx::sealring::key();
  PyObject* key = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(k.data()),
                                            static_cast<Py_ssize_t>(k.size()));
  if (!key) return -1;
  if (PyModule_AddObject(m, "KEY", key) < 0) {
    Py_DECREF(key);
    return -1;
  }
  return 0;
}

PyModuleDef_Slot slots[] = {{Py_mod_exec, reinterpret_cast<void*>(exec_sealring)}, {0, nullptr}};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "voxtrel._sealring", nullptr, 0, nullptr,
                          slots, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__sealring() {
  return PyModuleDef_Init(&module_def);
}
