// The library's exception classes, and the rule for Python errors that cross C++.
//
// make_exception(m, "ArkError", PyExc_RuntimeError[, doc]) creates the class
// "<module name>.ArkError" with the documented base (a class or a tuple of classes), adds it to
// the module and returns it (the module owns it; keep the handle). raise(cls, message) sets it
// as the current Python error and throws nb::python_error, which nanobind re-raises when it
// leaves the binding. Messages are full sentences naming the offending value.
//
// Python errors crossing C++. When C++ calls a Python object (a fake client, a transport, a
// callback) and it raises, nanobind throws nb::python_error, which holds the very exception
// object. Let it unwind through C++ untouched (destroying it is safe on any thread); when it
// leaves the binding nanobind restores that same object, so Python code sees `is`-identical
// exceptions with their traceback. Never catch it and raise something new in its place.
//
// C++ code that must "catch ordinary errors" of a callback (keep going when a callback fails)
// catches nb::python_error and checks is_ordinary(e): true when the exception is an instance of
// Exception. BaseExceptions that are not Exceptions — KeyboardInterrupt, SystemExit,
// GeneratorExit — are never swallowed: rethrow them (`throw;`).
//
//   try { call_with_gil(callback, x); }
//   catch (nb::python_error& e) { if (!is_ordinary(e)) throw; /* handle, e.g. log */ }
//
// make_exception and raise need the GIL; is_ordinary takes it itself (it may be called on a
// thread that has released it).
#pragma once

#include <nanobind/nanobind.h>

#include <string>
#include <string_view>

namespace vx::py {

namespace nb = nanobind;

inline nb::handle make_exception(nb::module_& m, const char* name, nb::handle base,
                                 const char* doc = nullptr) {
  std::string qualified = nb::cast<std::string>(m.attr("__name__"));
  qualified += '.';
  qualified += name;
  PyObject* cls = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base.ptr(), nullptr);
  if (!cls) throw nb::python_error();
  nb::object owned = nb::steal(cls);
  m.attr(name) = owned;
  return cls;  // the module holds the reference
}

[[noreturn]] inline void raise(nb::handle cls, std::string_view message) {
  nb::object text = nb::steal(PyUnicode_DecodeUTF8(message.data(),
                                                   static_cast<Py_ssize_t>(message.size()),
                                                   "replace"));
  if (!text) throw nb::python_error();
  PyErr_SetObject(cls.ptr(), text.ptr());
  throw nb::python_error();
}

// True when the error is an Exception (an ordinary error a caller may handle); false for
// KeyboardInterrupt, SystemExit and other BaseExceptions, which must propagate.
inline bool is_ordinary(const nb::python_error& e) {
  nb::gil_scoped_acquire gil;
  return e.matches(PyExc_Exception);
}

}  // namespace vx::py
