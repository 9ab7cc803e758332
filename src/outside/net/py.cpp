// voxtrel.net: the Python face of the keep-alive HTTPS transport (net.hpp). Conversion, GIL
// release and error translation only.
//
//   KeepAliveHTTPS(url, timeout=8.0, ca_file=None)
//     .post(body, headers, timeout=None) -> bytes
//     .post_stream(body, headers, on_line, timeout=None) -> None   (on_line(bytes) per line)
//     .warm() -> None
//   HTTPStatusError(status, body=b"")   an Exception with .status and .body
//
// `timeout` None means the instance's own. The GIL is released for the whole request and taken
// only to call on_line; an error on_line raises leaves post_stream as that same object.
// Failures become: HTTPStatusError; TimeoutError; ConnectionRefusedError ("refused"),
// ConnectionResetError ("reset"), socket.gaierror ("dns"), ssl.SSLError ("tls"), ConnectionError
// ("network"), ValueError (an unsafe URL or header, a reply too large).
//
// Arguments go through the shared casters (py/cast.hpp): the URL and the header names and
// values are texts (a lone surrogate raises UnicodeEncodeError), sent as UTF-8; `headers` is
// any mapping, read through items(); `body` is bytes. `ca_file` is a path as os.fsencode reads
// it (str, bytes or os.PathLike), handed to the TLS library as those bytes.
#include <nanobind/nanobind.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/shared_ptr.h>
#include <nanobind/stl/string.h>

#include <memory>
#include <optional>
#include <string>

#include "core/text.hpp"
#include "outside/net/net.hpp"
#include "outside/net/py_headers.hpp"
#include "py/cast.hpp"
#include "py/gil.hpp"
#include "py/module.hpp"

namespace nb = nanobind;
using namespace nb::literals;
namespace net = vx::net;
using net::HeaderItems;
using net::headers_of;

namespace {

// The module's exception class, written in Python so that it is an ordinary Exception with an
// ordinary constructor.
constexpr const char* kErrorSource = R"(
class HTTPStatusError(Exception):
    """The reply had an HTTP error status: `status` (int) and `body` (the reply's bytes)."""

    def __init__(self, status, body=b""):
        super().__init__(f"HTTP {status}")
        self.status = status
        self.body = body
)";

nb::handle g_status_error;

using Text = std::u32string;
// on_line: called with each line; any object is taken (it is called only when a line comes).
using OnLine = nb::typed<nb::object, nb::typed<nb::callable, nb::object(nb::bytes)>>;

std::string_view view_of(const nb::bytes& body) { return {body.c_str(), body.size()}; }

double resolve(const net::KeepAliveHTTPS& t, std::optional<double> timeout) {
  return timeout ? *timeout : t.timeout();
}

[[noreturn]] void raise_as(const char* module, const char* name, const std::string& message) {
  nb::object cls = nb::module_::import_(module).attr(name);
  PyErr_SetObject(cls.ptr(), nb::str(message.c_str()).ptr());
  throw nb::python_error();
}

void translate(const std::exception_ptr& p, void*) {
  try {
    std::rethrow_exception(p);
  } catch (const net::HTTPStatusError& e) {
    nb::object err = nb::borrow(g_status_error)(
        e.status(), nb::bytes(e.body().data(), e.body().size()));
    PyErr_SetObject(g_status_error.ptr(), err.ptr());
  } catch (const net::TimeoutError& e) {
    PyErr_SetString(PyExc_TimeoutError, e.what());
  } catch (const net::Failure& e) {
    const std::string message = e.kind() + ": " + e.what();
    try {
      if (e.kind() == "refused") {
        PyErr_SetString(PyExc_ConnectionRefusedError, message.c_str());
      } else if (e.kind() == "reset") {
        PyErr_SetString(PyExc_ConnectionResetError, message.c_str());
      } else if (e.kind() == "dns") {
        raise_as("socket", "gaierror", message);
      } else if (e.kind() == "tls") {
        raise_as("ssl", "SSLError", message);
      } else if (e.kind() == "network") {
        PyErr_SetString(PyExc_ConnectionError, message.c_str());
      } else {
        PyErr_SetString(PyExc_ValueError, message.c_str());
      }
    } catch (nb::python_error& raised) {
      raised.restore();
    }
  }
}

}  // namespace

VX_MODULE(net, m) {
  m.doc() = "The keep-alive HTTPS transport of the model service client.";
  nb::dict scope;
  scope["__name__"] = m.attr("__name__");
  nb::module_::import_("builtins").attr("exec")(kErrorSource, scope);
  nb::object cls = scope["HTTPStatusError"];
  m.attr("HTTPStatusError") = cls;
  g_status_error = cls;  // the module holds it
  nb::register_exception_translator(&translate);

  nb::class_<net::KeepAliveHTTPS>(m, "KeepAliveHTTPS",
                                  "POST requests to one URL over one kept-alive connection.")
      .def(
          "__init__",
          [](net::KeepAliveHTTPS* self, const Text& url, double timeout, nb::handle ca_file) {
            std::string ca;
            if (!ca_file.is_none()) {
              const auto path =
                  nb::cast<nb::bytes>(nb::module_::import_("os").attr("fsencode")(ca_file));
              ca.assign(path.c_str(), path.size());
            }
            new (self) net::KeepAliveHTTPS(vx::text::to_utf8(url), timeout, std::move(ca));
          },
          "url"_a, "timeout"_a = 8.0, "ca_file"_a = nb::none(),
          nb::sig("def __init__(self, url: str, timeout: float = 8.0, ca_file: str | bytes | "
                  "os.PathLike[str] | os.PathLike[bytes] | None = None) -> None"))
      .def_prop_ro("url", &net::KeepAliveHTTPS::url)
      .def_prop_ro("timeout", &net::KeepAliveHTTPS::timeout)
      .def(
          "post",
          [](net::KeepAliveHTTPS& t, const nb::bytes& body, const HeaderItems& headers,
             std::optional<double> timeout) {
            const net::Headers h = headers_of(headers);
            const double limit = resolve(t, timeout);
            std::string reply;
            {
              nb::gil_scoped_release nogil;
              reply = t.post(view_of(body), h, limit);
            }
            return nb::bytes(reply.data(), reply.size());
          },
          "body"_a, "headers"_a, "timeout"_a = nb::none())
      .def(
          "post_stream",
          [](net::KeepAliveHTTPS& t, const nb::bytes& body, const HeaderItems& headers,
             const OnLine& on_line, std::optional<double> timeout) {
            const net::Headers h = headers_of(headers);
            const double limit = resolve(t, timeout);
            const net::LineSink sink = [&on_line](std::string_view line) {
              nb::gil_scoped_acquire gil;
              on_line(nb::bytes(line.data(), line.size()));
            };
            nb::gil_scoped_release nogil;
            t.post_stream(view_of(body), h, sink, limit);
          },
          "body"_a, "headers"_a, "on_line"_a, "timeout"_a = nb::none())
      .def("warm", &net::KeepAliveHTTPS::warm, nb::call_guard<nb::gil_scoped_release>())
      .def("_connections_opened", &net::KeepAliveHTTPS::connections_opened)
      .def("__repr__", [](const net::KeepAliveHTTPS& t) {
        return nb::str("KeepAliveHTTPS({!r})").format(t.url());
      });
}
