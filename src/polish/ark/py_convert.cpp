// The ark binding's value conversions: texts, bytes, JSON values, headers as a dict.
#include <nanobind/nanobind.h>

#include <new>
#include <string>

#include "polish/ark/py_parts.hpp"

namespace nb = nanobind;

namespace vx::ark::binding {

namespace ark = vx::ark;
namespace net = vx::net;
using namespace nb::literals;

// PyObject_IsInstance honours __instancecheck__ and tuples of classes; its -1 result becomes an
// nb::python_error carrying the error it set.
bool is_a(nb::handle obj, nb::handle cls) {
  const int r = PyObject_IsInstance(obj.ptr(), cls.ptr());
  if (r < 0) throw nb::python_error();
  return r == 1;
}

// bytes, bytearray, memoryview (any buffer) or str (as UTF-8) as one byte string.
bool read_bytes(PyObject* o, std::string& out) noexcept {
  // The string copies can throw bad_alloc, which is turned into MemoryError, so the noexcept
  // function reports failure by returning false.
  try {
    if (PyUnicode_Check(o)) {
      Py_ssize_t n = 0;
      // A str with a lone surrogate cannot be encoded as UTF-8: this returns null with
      // UnicodeEncodeError set.
      const char* p = PyUnicode_AsUTF8AndSize(o, &n);
      if (!p) return false;
      out.assign(p, static_cast<std::size_t>(n));
      return true;
    }
    Py_buffer view;
    // PyBUF_SIMPLE asks for contiguous bytes; an object without the buffer protocol fails here
    // with TypeError set.
    if (PyObject_GetBuffer(o, &view, PyBUF_SIMPLE) != 0) return false;
    try {
      out.assign(static_cast<const char*>(view.buf), static_cast<std::size_t>(view.len));
    } catch (...) {
      // The buffer is released before rethrowing so the exporter's view is not left open.
      PyBuffer_Release(&view);
      throw;
    }
    PyBuffer_Release(&view);
    return true;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return false;
  }
}

std::string bytes_of(nb::handle h) {
  std::string out;
  if (!read_bytes(h.ptr(), out)) throw nb::python_error();
  return out;
}

// ---- JSON values <-> Python objects ----------------------------------------------------------
nb::object to_py(const vx::json::Value& v) {
  using T = vx::json::Value::value_t;
  // Strings and object keys are decoded with "replace", so invalid UTF-8 becomes U+FFFD instead of
  // raising. Unsigned values use PyLong_FromUnsignedLongLong because they can exceed int64. Any
  // other type (such as discarded) becomes None.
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
  // Nesting deeper than kMaxDepth gives a discarded value, which bounds the recursion.
  if (depth > vx::json::kMaxDepth) return bad;
  if (o == Py_None) return nullptr;
  // Checked before PyLong_Check because bool is a subclass of int; otherwise True would become 1.
  if (PyBool_Check(o)) return o == Py_True;
  if (PyLong_Check(o)) {
    int overflow = 0;
    // Example: 2**63 overflows long long with overflow 1 and is read as uint64; -2**63-1 overflows
    // with -1 and is refused; 2**64 makes PyLong_AsUnsignedLongLong raise, which is cleared, and
    // is refused.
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
  // Lists and tuples become arrays; sets, generators and other iterables fall through to a
  // discarded value.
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
      // One non-str key, such as 1, makes the whole dict a discarded value.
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
  // Names and values are decoded as UTF-8; if a name comes twice, the later value replaces the
  // earlier one in the dict.
  for (const auto& [k, v] : headers) d[nb::str(k.c_str(), k.size())] = nb::str(v.c_str(), v.size());
  return d;
}

}  // namespace vx::ark::binding
