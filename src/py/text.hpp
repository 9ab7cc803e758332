// str <-> std::u32string for every binding.
//
// to_u32 reads a Python str's code points directly. A str holding a lone surrogate cannot be
// encoded, and is refused with the very UnicodeEncodeError Python's own UTF-8 encoder raises
// ("'utf-8' codec can't encode character '\ud800' in position 0: surrogates not allowed").
// The caster below makes std::u32string / std::u32string_view arguments and results work in
// nanobind signatures; a surrogate raises that UnicodeEncodeError, a non-str a TypeError.
#pragma once

#include <nanobind/nanobind.h>

#include <string>
#include <string_view>

#include "core/text.hpp"

namespace vx::py {

namespace nb = nanobind;

// Throws nb::python_error (UnicodeEncodeError) for lone surrogates, TypeError for a non-str.
inline std::u32string to_u32(nb::handle h) {
  PyObject* o = h.ptr();
  if (!PyUnicode_Check(o)) {
    PyErr_Format(PyExc_TypeError, "expected str, got %s", Py_TYPE(o)->tp_name);
    throw nb::python_error();
  }
  const Py_ssize_t n = PyUnicode_GET_LENGTH(o);
  const int kind = PyUnicode_KIND(o);
  const void* data = PyUnicode_DATA(o);
  std::u32string out;
  out.resize(static_cast<std::size_t>(n));
  const auto count = static_cast<std::size_t>(n);
  bool surrogate;
  if (kind == PyUnicode_1BYTE_KIND)
    surrogate = vx::text::widen(static_cast<const unsigned char*>(data), count, out.data());
  else if (kind == PyUnicode_2BYTE_KIND)
    surrogate = vx::text::widen(static_cast<const char16_t*>(data), count, out.data());
  else
    surrogate = vx::text::widen(static_cast<const char32_t*>(data), count, out.data());
  if (surrogate) {
    // Let Python's own encoder raise its exact error.
    Py_ssize_t size = 0;
    if (PyUnicode_AsUTF8AndSize(o, &size) == nullptr) throw nb::python_error();
  }
  return out;
}

inline nb::str from_u32(std::u32string_view s) {
  PyObject* o = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, s.data(),
                                          static_cast<Py_ssize_t>(s.size()));
  if (!o) throw nb::python_error();
  return nb::steal<nb::str>(o);
}

}  // namespace vx::py

namespace nanobind::detail {

template <>
struct type_caster<std::u32string> {
  NB_TYPE_CASTER(std::u32string, const_name("str"))

  bool from_python(handle src, uint8_t, cleanup_list*) noexcept(false) {
    if (!PyUnicode_Check(src.ptr())) return false;
    value = vx::py::to_u32(src);  // raises UnicodeEncodeError for lone surrogates
    return true;
  }
  static handle from_cpp(const std::u32string& s, rv_policy, cleanup_list*) noexcept {
    return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, s.data(),
                                     static_cast<Py_ssize_t>(s.size()));
  }
};

template <>
struct type_caster<std::u32string_view> {
  NB_TYPE_CASTER(std::u32string_view, const_name("str"))
  std::u32string storage;

  bool from_python(handle src, uint8_t, cleanup_list*) noexcept(false) {
    if (!PyUnicode_Check(src.ptr())) return false;
    storage = vx::py::to_u32(src);
    value = storage;
    return true;
  }
  static handle from_cpp(std::u32string_view s, rv_policy, cleanup_list*) noexcept {
    return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, s.data(),
                                     static_cast<Py_ssize_t>(s.size()));
  }
};

}  // namespace nanobind::detail
