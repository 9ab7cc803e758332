// The ark binding's value conversions: texts, bytes, JSON values, headers.
#include <nanobind/nanobind.h>

#include "polish/ark/py_parts.hpp"

namespace nb = nanobind;

namespace vx::ark::binding {

namespace ark = vx::ark;
namespace net = vx::net;
using namespace nb::literals;

bool truth(nb::handle h) {
  const int r = PyObject_IsTrue(h.ptr());
  if (r < 0) throw nb::python_error();
  return r == 1;
}

bool is_a(nb::handle obj, nb::handle cls) {
  const int r = PyObject_IsInstance(obj.ptr(), cls.ptr());
  if (r < 0) throw nb::python_error();
  return r == 1;
}

// A str's code points, lone surrogates kept (a request body refuses them inside the frame, so
// the caller sees an ArkError). TypeError for anything but str.
u32 text_of(nb::handle h, const char* what) {
  if (!PyUnicode_Check(h.ptr())) {
    PyErr_Format(PyExc_TypeError, "%s must be str, not %s", what, Py_TYPE(h.ptr())->tp_name);
    throw nb::python_error();
  }
  Py_UCS4* buf = PyUnicode_AsUCS4Copy(h.ptr());
  if (!buf) throw nb::python_error();
  u32 out(reinterpret_cast<const char32_t*>(buf), static_cast<std::size_t>(PyUnicode_GET_LENGTH(h.ptr())));
  PyMem_Free(buf);
  return out;
}

// bytes, bytearray, memoryview or str (as UTF-8) as one byte string.
std::string bytes_of(nb::handle h) {
  if (PyUnicode_Check(h.ptr())) {
    Py_ssize_t n = 0;
    const char* p = PyUnicode_AsUTF8AndSize(h.ptr(), &n);
    if (!p) throw nb::python_error();
    return {p, static_cast<std::size_t>(n)};
  }
  Py_buffer view;
  if (PyObject_GetBuffer(h.ptr(), &view, PyBUF_SIMPLE) != 0) throw nb::python_error();
  std::string out(static_cast<const char*>(view.buf), static_cast<std::size_t>(view.len));
  PyBuffer_Release(&view);
  return out;
}

// ---- JSON values <-> Python objects ----------------------------------------------------------
nb::object to_py(const vx::json::Value& v) {
  using T = vx::json::Value::value_t;
  switch (v.type()) {
    case T::null:
      return nb::none();
    case T::boolean:
      return nb::bool_(v.get<bool>());
    case T::number_integer:
      return nb::int_(v.get<std::int64_t>());
    case T::number_unsigned:
      return nb::steal(PyLong_FromUnsignedLongLong(v.get<std::uint64_t>()));
    case T::number_float:
      return nb::float_(v.get<double>());
    case T::string: {
      const std::string& s = v.get_ref<const std::string&>();
      return nb::steal(PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace"));
    }
    case T::array: {
      nb::list out;
      for (const auto& e : v) out.append(to_py(e));
      return out;
    }
    case T::object: {
      nb::dict out;
      for (const auto& [k, e] : v.items())
        out[nb::steal(PyUnicode_DecodeUTF8(k.data(), static_cast<Py_ssize_t>(k.size()), "replace"))] = to_py(e);
      return out;
    }
    default:
      return nb::none();
  }
}

// A Python value as JSON; what JSON cannot hold (or a str with a lone surrogate) becomes a
// discarded value, which writing a body refuses ("encode").
vx::json::Value to_json(nb::handle h, int depth) {
  using V = vx::json::Value;
  const V bad(V::value_t::discarded);
  PyObject* o = h.ptr();
  if (depth > vx::json::kMaxDepth) return bad;
  if (o == Py_None) return nullptr;
  if (PyBool_Check(o)) return o == Py_True;
  if (PyLong_Check(o)) {
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (!overflow) return static_cast<std::int64_t>(n);
    if (overflow > 0) {
      const unsigned long long u = PyLong_AsUnsignedLongLong(o);
      if (!PyErr_Occurred()) return static_cast<std::uint64_t>(u);
      PyErr_Clear();
    }
    return bad;
  }
  if (PyFloat_Check(o)) return PyFloat_AS_DOUBLE(o);
  if (PyUnicode_Check(o)) {
    Py_ssize_t n = 0;
    const char* p = PyUnicode_AsUTF8AndSize(o, &n);
    if (!p) {
      PyErr_Clear();
      return bad;
    }
    return std::string(p, static_cast<std::size_t>(n));
  }
  if (PyList_Check(o) || PyTuple_Check(o)) {
    V out = V::array();
    for (nb::handle e : nb::borrow(h)) out.push_back(to_json(e, depth + 1));
    return out;
  }
  if (PyDict_Check(o)) {
    V out = V::object();
    PyObject *k, *e;
    Py_ssize_t pos = 0;
    while (PyDict_Next(o, &pos, &k, &e)) {
      if (!PyUnicode_Check(k)) return bad;
      Py_ssize_t n = 0;
      const char* p = PyUnicode_AsUTF8AndSize(k, &n);
      if (!p) {
        PyErr_Clear();
        return bad;
      }
      out[std::string(p, static_cast<std::size_t>(n))] = to_json(e, depth + 1);
    }
    return out;
  }
  return bad;
}

nb::dict dict_of(const ark::Headers& headers) {
  nb::dict d;
  for (const auto& [k, v] : headers) d[nb::str(k.c_str(), k.size())] = nb::str(v.c_str(), v.size());
  return d;
}

ark::Headers headers_of(nb::handle mapping) {
  ark::Headers out;
  for (nb::handle item : mapping.attr("items")()) {
    nb::object pair = nb::borrow(item);
    out.emplace_back(nb::cast<std::string>(pair[0]), nb::cast<std::string>(pair[1]));
  }
  return out;
}

std::optional<double> seconds(nb::handle h) {
  if (h.is_none()) return std::nullopt;
  const double d = PyFloat_AsDouble(h.ptr());
  if (d == -1.0 && PyErr_Occurred()) throw nb::python_error();
  return d;
}


}  // namespace vx::ark::binding
