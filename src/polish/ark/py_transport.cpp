// The ark binding's transports: a Python object with `post` (and optional `post_stream`,
// `warm`) as a Transport, and the reading of Python errors for the request frame.
#include <nanobind/nanobind.h>
#include <nanobind/stl/shared_ptr.h>

#include "outside/net/net.hpp"
#include "polish/ark/py_parts.hpp"

namespace nb = nanobind;

namespace vx::ark::binding {

namespace ark = vx::ark;
namespace net = vx::net;
using namespace nb::literals;

// The frame's view of an error of Python code that crossed a transport or callback.
std::optional<ark::HostError> read_host(const std::exception& e) {
  const auto* pe = dynamic_cast<const nb::python_error*>(&e);
  if (!pe) return std::nullopt;
  nb::gil_scoped_acquire gil;
  using K = ark::HostError::Kind;
  ark::HostError out;
  nb::handle v = pe->value();
  if (!is_a(v, PyExc_Exception) || is_a(v, g.ark_error)) {
    out.kind = K::pass;
    return out;
  }
  if (is_a(v, g.status_error)) {
    nb::object status = nb::getattr(v, "status", nb::none());
    if (PyLong_Check(status.ptr()) && !PyBool_Check(status.ptr())) {
      out.kind = K::http_status;
      out.status = PyLong_AsLong(status.ptr());
      if (PyErr_Occurred()) PyErr_Clear();
      nb::object body = nb::getattr(v, "body", nb::none());
      try {
        out.body = body.is_none() ? std::string() : bytes_of(body);
      } catch (nb::python_error&) {
        out.body.clear();
      }
      return out;
    }
  }
  if (is_a(v, PyExc_TimeoutError)) {
    out.kind = K::timeout;
    return out;
  }
  out.kind = K::other;
  nb::object ssl_error = nb::module_::import_("ssl").attr("SSLError");
  nb::object gaierror = nb::module_::import_("socket").attr("gaierror");
  if (is_a(v, PyExc_ConnectionRefusedError)) out.name = "refused";
  else if (is_a(v, PyExc_ConnectionResetError) || is_a(v, PyExc_ConnectionAbortedError) ||
           is_a(v, PyExc_BrokenPipeError))
    out.name = "reset";
  else if (is_a(v, ssl_error)) out.name = "tls";
  else if (is_a(v, gaierror)) out.name = "dns";
  else if (is_a(v, PyExc_OSError)) out.name = "network";
  else if (is_a(v, PyExc_UnicodeError)) out.name = "encode";
  else out.name = "transport";
  return out;
}

// Holds its object borrowed: the ArkClient that owns the adapter (through its core) holds the
// reference, and shows it to the garbage collector, so a cycle through a transport is collected.
class PyTransport final : public ark::Transport {
 public:
  explicit PyTransport(nb::handle obj) : obj_(obj) {}

  std::string post(std::string_view body, const ark::Headers& headers, double timeout) override {
    nb::gil_scoped_acquire gil;
    nb::object r = obj_.attr("post")(nb::bytes(body.data(), body.size()), dict_of(headers),
                                           "timeout"_a.none() = timeout);
    return bytes_of(r);
  }

  bool can_stream() const override {
    nb::gil_scoped_acquire gil;
    nb::object fn = nb::getattr(obj_, "post_stream", nb::none());
    return !fn.is_none() && PyCallable_Check(fn.ptr());
  }

  void post_stream(std::string_view body, const ark::Headers& headers,
                   const ark::LineSink& on_line, double timeout) override {
    nb::gil_scoped_acquire gil;
    nb::object fn = obj_.attr("post_stream");
    // The per-line callable ends with the call: a line handed over later is refused.
    auto sink = std::make_shared<const ark::LineSink*>(&on_line);
    struct Close {
      std::shared_ptr<const ark::LineSink*> s;
      ~Close() { *s = nullptr; }
    } close{sink};
    nb::object cb = nb::cpp_function(
        [sink](const Bytes& line) {
          if (!*sink) throw std::runtime_error("the stream this line belongs to has ended");
          (**sink)(line.bytes);
        },
        "line"_a);
    fn(nb::bytes(body.data(), body.size()), dict_of(headers), cb, "timeout"_a.none() = timeout);
  }

  void warm() override {
    nb::gil_scoped_acquire gil;
    nb::object fn = nb::getattr(obj_, "warm", nb::none());
    if (!fn.is_none() && PyCallable_Check(fn.ptr())) fn();
  }

 private:
  nb::handle obj_;
};

std::shared_ptr<ark::Transport> adapt(nb::handle obj) {
  if (Py_TYPE(obj.ptr()) == reinterpret_cast<PyTypeObject*>(nb::type<net::KeepAliveHTTPS>().ptr()))
    return std::make_shared<ark::KeepAliveTransport>(nb::cast<std::shared_ptr<net::KeepAliveHTTPS>>(obj));
  return std::make_shared<PyTransport>(obj);
}

}  // namespace vx::ark::binding
