// Inside the ark binding: what its files share (conversion of values, the adapter for Python
// transports, the client class). Not for other modules: they use py_client.hpp.
#pragma once

#include <nanobind/nanobind.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "polish/ark/ark.hpp"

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

// ---- values (py_convert.cpp) ----
bool truth(nb::handle h);
bool is_a(nb::handle obj, nb::handle cls);
// A str's code points, lone surrogates kept (a request body refuses them inside the frame, so
// the caller sees an ArkError). TypeError for anything but str.
u32 text_of(nb::handle h, const char* what);
// bytes, bytearray, memoryview or str (as UTF-8) as one byte string.
std::string bytes_of(nb::handle h);
nb::object to_py(const json::Value& v);
// A Python value as JSON; what JSON cannot hold (or a str with a lone surrogate) becomes a
// discarded value, which writing a body refuses ("encode").
json::Value to_json(nb::handle h, int depth = 0);
nb::dict dict_of(const Headers& headers);
Headers headers_of(nb::handle mapping);
std::optional<double> seconds(nb::handle h);  // None: no value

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
