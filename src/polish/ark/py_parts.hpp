// Inside the ark binding: what its files share (conversion of values, the adapter for Python
// transports, the client class). Not for other modules: they use py_client.hpp.
#pragma once

#include <nanobind/nanobind.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "outside/net/py_headers.hpp"
#include "polish/ark/ark.hpp"
#include "py/cast.hpp"

namespace vx::ark::binding {

namespace nb = nanobind;

// The module's own objects, held by the module (handles stay valid while it lives).
struct State {
  nb::handle module;
  nb::handle ark_error;
  nb::handle reply;
  nb::handle status_error;  // voxtrel.net.HTTPStatusError
  nb::handle client;        // ArkClient
};
extern State g;

// ---- arguments ----
// A text of a request (model, prompts, ids, the key, the base URL): a str, its lone surrogates
// kept, so that the request frame refuses it with the ArkError of kind "encode" (the key check
// with its own) instead of the argument raising UnicodeEncodeError. Anything but str is refused
// with TypeError. Shows "str".
struct Text {
  u32 text;
};
// A body or a line of a reply: bytes, bytearray, memoryview (any buffer), or a str as its UTF-8
// (a lone surrogate raises UnicodeEncodeError).
struct Bytes {
  std::string bytes;
};
// Request headers: a mapping of texts (sent as UTF-8), read by net::headers_of.
using net::HeaderItems;
// A callable that takes one text; any object is taken (it is called only when a piece comes).
using OnText = nb::typed<nb::object, nb::typed<nb::callable, nb::object(const std::u32string&)>>;

// ---- values (py_convert.cpp) ----
bool is_a(nb::handle obj, nb::handle cls);
// A buffer's bytes, or a str's UTF-8, into out; false with the Python error set.
bool read_bytes(PyObject* o, std::string& out) noexcept;
// The same for a value that is not an argument (what a Python transport returned); throws
// nb::python_error.
std::string bytes_of(nb::handle h);
nb::object to_py(const json::Value& v);
// A Python value as JSON; what JSON cannot hold (or a str with a lone surrogate) becomes a
// discarded value, which writing a body refuses ("encode").
json::Value to_json(nb::handle h, int depth = 0);
nb::dict dict_of(const Headers& headers);

// ---- transports (py_transport.cpp) ----
// The frame's view of an error of Python code that crossed a transport or callback.
std::optional<HostError> read_host(const std::exception& e);
// A KeepAliveHTTPS (exactly that class) as the native transport; any other object wrapped.
std::shared_ptr<Transport> adapt(nb::handle obj);

// ---- the module (py.cpp) and the client class (py_client.cpp) ----
void sync_version();
nb::object reply_of(const Reply& r);
TextSink python_sink(nb::handle on_text);

void bind_client(nb::module_& m);

}  // namespace vx::ark::binding

namespace nanobind::detail {

template <>
struct type_caster<vx::ark::binding::Text> : vx::py::Deferred {
  VX_DEFERRING_CASTER(vx::ark::binding::Text, const_name("str"))
  bool from_python(handle src, uint32_t, cleanup_list*) noexcept {
    PyObject* o = src.ptr();
    if (!PyUnicode_Check(o)) return false;
    const Py_ssize_t n = PyUnicode_GET_LENGTH(o);
    try {
      value.text.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      PyErr_NoMemory();
      defer();
      return true;
    }
    // Code points as they stand: a lone surrogate is kept.
    if (n > 0 && !PyUnicode_AsUCS4(o, reinterpret_cast<Py_UCS4*>(value.text.data()), n, 0))
      defer();
    return true;
  }
};

template <>
struct type_caster<vx::ark::binding::Bytes> : vx::py::Deferred {
  VX_DEFERRING_CASTER(vx::ark::binding::Bytes, const_name("bytes | bytearray | memoryview | str"))
  bool from_python(handle src, uint32_t, cleanup_list*) noexcept {
    if (!PyUnicode_Check(src.ptr()) && !PyObject_CheckBuffer(src.ptr())) return false;
    if (!vx::ark::binding::read_bytes(src.ptr(), value.bytes)) defer();
    return true;
  }
};

}  // namespace nanobind::detail
