// voxtrel.polish.ark: the Python face of the model service client (ark.hpp). Conversion, GIL
// release, argument names and defaults, the records and errors as Python classes, and the
// adapter that lets any Python object with `post` serve as a transport.
//
// Transports. A KeepAliveHTTPS of voxtrel.net (exactly that class) is called natively, without
// the GIL. Any other object is wrapped: its `post`, `post_stream` and `warm` are looked up by
// name at each use, with the GIL taken for the call. An error a Python transport or callback
// raises crosses the C++ code as the same object; the host reader below tells the frame what
// it is (ArkError and BaseExceptions pass unchanged).
#include <nanobind/nanobind.h>
#include <nanobind/stl/shared_ptr.h>
#include <nanobind/stl/string.h>

#include <memory>
#include <optional>
#include <string>

#include "core/text.hpp"
#include "outside/net/net.hpp"
#include "polish/ark/ark.hpp"
#include "polish/ark/py_client.hpp"
#include "py/gil.hpp"
#include "py/log.hpp"
#include "py/module.hpp"
#include "py/records.hpp"
#include "py/sealed.hpp"
#include "py/text.hpp"
#include "sealed/ark.hpp"

namespace nb = nanobind;
using namespace nb::literals;
namespace ark = vx::ark;
namespace net = vx::net;
using ark::u32;
using ark::u32v;

namespace {

// Classes written in Python: the error (an ordinary Exception with its own constructor) and the
// structural type of a transport.
constexpr const char* kPythonSource = R"(
from typing import Mapping, Optional, Protocol


class ArkError(Exception):
    """A failed request to the model service. The message is the error's only argument;
    `status` is the HTTP status of a failed reply (or None), `timed_out` whether the
    transport ran out of time."""

    def __init__(self, message, status=None, timed_out=False):
        super().__init__(message)
        self.status = status
        self.timed_out = timed_out


class Transport(Protocol):
    """Sends HTTP POST requests to one fixed URL. `post_stream(body, headers, on_line,
    timeout=...)` and `warm()` are optional and looked up by name when used."""

    def post(self, body: bytes, headers: Mapping[str, str],
             timeout: Optional[float] = None) -> bytes: ...
)";

struct State {
  nb::handle module;
  nb::handle ark_error;
  nb::handle reply;
  nb::handle status_error;  // voxtrel.net.HTTPStatusError
  nb::handle client;        // ArkClient
};
State g;

// The User-Agent's version is the module's __version__ as text, read at each request: the core
// is told again only when the name holds another object.
void sync_version() {
  static PyObject* seen = nullptr;  // a reference kept, so its identity stays its own
  nb::object v = g.module.attr("__version__");
  if (v.ptr() == seen) return;
  ark::Client::set_version(nb::cast<std::string>(nb::str(v)));
  Py_XDECREF(seen);
  seen = v.release().ptr();
}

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
vx::json::Value to_json(nb::handle h, int depth = 0) {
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

// ---- records and errors ----------------------------------------------------------------------
nb::object reply_of(const ark::Reply& r) {
  return g.reply(vx::py::from_u32(r.text), r.input_tokens, r.cached_tokens, r.output_tokens,
                 r.latency, vx::py::from_u32(r.finish_reason),
                 r.fast ? nb::object(nb::bool_(*r.fast)) : nb::none());
}

nb::tuple counts_of(const ark::Counts& c) { return nb::make_tuple(c.input, c.cached, c.output); }

nb::tuple parsed_of(const ark::Parsed& p) {
  return nb::make_tuple(vx::py::from_u32(p.text), vx::py::from_u32(p.finish_reason),
                        to_py(p.usage));
}

void translate(const std::exception_ptr& p, void*) {
  try {
    std::rethrow_exception(p);
  } catch (const ark::ArkError& e) {
    try {
      nb::object status = e.status() ? nb::object(nb::int_(*e.status())) : nb::none();
      nb::object err = nb::borrow(g.ark_error)(vx::py::from_u32(e.message()), status,
                                               nb::bool_(e.timed_out()));
      PyErr_SetObject(g.ark_error.ptr(), err.ptr());
    } catch (nb::python_error& raised) {
      raised.restore();
    }
  }
}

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

// ---- Python transports -------------------------------------------------------------------------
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

// Holds its object borrowed: the ArkClient that owns the adapter (through its core) holds the
// reference, and shows it to the garbage collector, so a cycle through a transport is collected.
class PyTransport final : public ark::Transport {
 public:
  explicit PyTransport(nb::handle obj) : obj_(obj) {}

  std::string post(std::string_view body, const ark::Headers& headers, double timeout) override {
    nb::gil_scoped_acquire gil;
    nb::object r = obj_.get().attr("post")(nb::bytes(body.data(), body.size()), dict_of(headers),
                                           "timeout"_a.none() = timeout);
    return bytes_of(r);
  }

  bool can_stream() const override {
    nb::gil_scoped_acquire gil;
    nb::object fn = nb::getattr(obj_.get(), "post_stream", nb::none());
    return !fn.is_none() && PyCallable_Check(fn.ptr());
  }

  void post_stream(std::string_view body, const ark::Headers& headers,
                   const ark::LineSink& on_line, double timeout) override {
    nb::gil_scoped_acquire gil;
    nb::object fn = obj_.get().attr("post_stream");
    // The per-line callable ends with the call: a line handed over later is refused.
    auto sink = std::make_shared<const ark::LineSink*>(&on_line);
    struct Close {
      std::shared_ptr<const ark::LineSink*> s;
      ~Close() { *s = nullptr; }
    } close{sink};
    nb::object cb = nb::cpp_function(
        [sink](nb::handle line) {
          if (!*sink) throw std::runtime_error("the stream this line belongs to has ended");
          const std::string bytes = bytes_of(line);
          (**sink)(bytes);
        },
        "line"_a.none());
    fn(nb::bytes(body.data(), body.size()), dict_of(headers), cb, "timeout"_a.none() = timeout);
  }

  void warm() override {
    nb::gil_scoped_acquire gil;
    nb::object fn = nb::getattr(obj_.get(), "warm", nb::none());
    if (!fn.is_none() && PyCallable_Check(fn.ptr())) fn();
  }

 private:
  struct Borrowed {
    nb::handle h;
    nb::handle get() const { return h; }
  } obj_;
};

std::shared_ptr<ark::Transport> adapt(nb::handle obj) {
  if (Py_TYPE(obj.ptr()) == reinterpret_cast<PyTypeObject*>(nb::type<net::KeepAliveHTTPS>().ptr()))
    return std::make_shared<ark::KeepAliveTransport>(nb::cast<std::shared_ptr<net::KeepAliveHTTPS>>(obj));
  return std::make_shared<PyTransport>(obj);
}

// ---- the client ----------------------------------------------------------------------------------
using ark::PyClient;  // py_client.hpp: other bindings unwrap an ArkClient with it

int client_traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Py_TYPE(self));
  if (!nb::inst_ready(self)) return 0;
  PyClient* c = nb::inst_ptr<PyClient>(self);
  Py_VISIT(c->chat_obj.ptr());
  Py_VISIT(c->responses_obj.ptr());
  return 0;
}

int client_clear(PyObject* self) {
  PyClient* c = nb::inst_ptr<PyClient>(self);
  c->core.reset();  // first: its adapters borrow the objects below
  c->chat_obj.reset();
  c->responses_obj.reset();
  return 0;
}

PyType_Slot client_slots[] = {{Py_tp_traverse, (void*)client_traverse},
                              {Py_tp_clear, (void*)client_clear},
                              {0, nullptr}};

std::optional<double> seconds(nb::handle h) {
  if (h.is_none()) return std::nullopt;
  const double d = PyFloat_AsDouble(h.ptr());
  if (d == -1.0 && PyErr_Occurred()) throw nb::python_error();
  return d;
}

u32 key_text(nb::handle h) {
  if (h.is_none()) return {};
  return text_of(h, "api_key");
}

u32 optional_text(nb::handle h, const char* what) {
  if (h.is_none()) return {};
  return text_of(h, what);
}

void init_client(PyClient* self, nb::handle api_key, nb::handle base_url, double timeout,
                 nb::handle transport, nb::handle responses_transport) {
  const u32 key = key_text(api_key);
  const u32 base = text_of(base_url, "base_url");
  nb::object chat_obj, responses_obj = nb::none();
  auto build = [&](u32v path) {
    nb::object cls = g.module.attr("KeepAliveHTTPS");
    return cls(vx::py::from_u32(u32(vx::text::rstrip(base, U"/")) + u32(path)),
               "timeout"_a.none() = timeout);
  };
  chat_obj = transport.is_none() ? build(ark::CHAT_PATH) : nb::borrow(transport);
  if (!responses_transport.is_none()) responses_obj = nb::borrow(responses_transport);
  else if (transport.is_none()) responses_obj = build(ark::RESPONSES_PATH);
  const bool own = transport.is_none() && responses_transport.is_none();
  auto chat = adapt(chat_obj);
  auto responses = responses_obj.is_none() ? nullptr : adapt(responses_obj);
  new (self) PyClient{std::make_shared<ark::Client>(key, base, timeout, std::move(chat),
                                                    std::move(responses), own),
                      chat_obj, responses_obj};
}

ark::TextSink python_sink(nb::handle on_text) {
  return [on_text](u32v piece) {
    nb::gil_scoped_acquire gil;
    on_text(vx::py::from_u32(piece));
  };
}

struct PyParser {
  nb::object on_text;
  ark::StreamParser parser;  // its sink borrows on_text
};

int parser_traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Py_TYPE(self));
  if (!nb::inst_ready(self)) return 0;
  Py_VISIT(nb::inst_ptr<PyParser>(self)->on_text.ptr());
  return 0;
}

int parser_clear(PyObject* self) {
  PyParser* p = nb::inst_ptr<PyParser>(self);
  p->parser = ark::StreamParser(nullptr);
  p->on_text.reset();
  return 0;
}

PyType_Slot parser_slots[] = {{Py_tp_traverse, (void*)parser_traverse},
                              {Py_tp_clear, (void*)parser_clear},
                              {0, nullptr}};

void load(nb::module_& m) {
  namespace sealed = vx::sealed::ark;
  g.module = m;
  vx::py::install_log_sink();
  m.attr("_VOXTREL_SEALED") = vx::py::sealed_tuple(sealed::kEntries, sealed::kCount);
  nb::module_ assets = nb::module_::import_("voxtrel.assets");
  m.attr("_voxtrel_s") = assets.attr("_voxtrel_s");
  nb::object version = nb::module_::import_("voxtrel").attr("__version__");
  m.attr("__version__") = version;
  nb::module_ netmod = nb::module_::import_("voxtrel.net");
  g.status_error = netmod.attr("HTTPStatusError");
  m.attr("HTTPStatusError") = netmod.attr("HTTPStatusError");
  m.attr("KeepAliveHTTPS") = netmod.attr("KeepAliveHTTPS");
  sync_version();
  m.attr("log") = nb::module_::import_("logging").attr("getLogger")(m.attr("__name__"));
  m.attr("DEFAULT_BASE_URL") = vx::py::from_u32(ark::DEFAULT_BASE_URL);
  m.attr("CHAT_PATH") = vx::py::from_u32(ark::CHAT_PATH);
  m.attr("RESPONSES_PATH") = vx::py::from_u32(ark::RESPONSES_PATH);
  m.attr("PREFIX_TTL_SECONDS") = ark::PREFIX_TTL_SECONDS;

  // _STATUS_HINTS: entries 0 to 4, opened now through voxtrel.assets._voxtrel_s.
  const std::vector<u32> opened = vx::py::open_all_via_python(sealed::kEntries, 5);
  u32 hints[5];
  nb::dict table;
  for (int i = 0; i < 5; ++i) {
    hints[i] = opened[i];
    table[nb::int_(ark::HINTED_STATUSES[i])] = vx::py::from_u32(opened[i]);
  }
  ark::install_hints(hints);
  m.attr("_STATUS_HINTS") = table;

  nb::dict scope;
  scope["__name__"] = m.attr("__name__");
  nb::module_::import_("builtins").attr("exec")(kPythonSource, scope);
  m.attr("ArkError") = scope["ArkError"];
  g.ark_error = m.attr("ArkError");
  m.attr("Transport") = scope["Transport"];
  nb::register_exception_translator(&translate);
  ark::install_host_reader(&read_host);

  static const vx::py::FieldSpec kFields[] = {
      {"text", "str"},
      {"input_tokens", "int", vx::py::Default::value, [] { return nb::object(nb::int_(0)); }},
      {"cached_tokens", "int", vx::py::Default::value, [] { return nb::object(nb::int_(0)); }},
      {"output_tokens", "int", vx::py::Default::value, [] { return nb::object(nb::int_(0)); }},
      {"latency", "float", vx::py::Default::value, [] { return nb::object(nb::float_(0.0)); }},
      {"finish_reason", "str", vx::py::Default::value, [] { return nb::object(nb::str("")); }},
      {"fast", "bool | None", vx::py::Default::value, [] { return nb::object(nb::none()); }},
  };
  g.reply = vx::py::make_record(m, "ArkReply", kFields,
                                "One model reply: its text, token counts, latency, finish reason "
                                "and whether the fast tier was asked for.");
}

}  // namespace

VX_MODULE(ark, m) {
  m.doc() = "The model service client: chat, streamed chat and cached prompt prefixes.";
  load(m);

  m.def("_status_message", &ark::status_message, "status"_a);
  m.def(
      "_tier",
      [](nb::handle payload, nb::handle fast) {
        if (truth(fast)) payload["service_tier"] = "fast";
      },
      "payload"_a.none(), "fast"_a.none());
  m.def(
      "_route_by",
      [](nb::handle payload, nb::handle cache_key) {
        if (truth(cache_key)) payload["prompt_cache_key"] = cache_key;
      },
      "payload"_a.none(), "cache_key"_a);
  m.def(
      "_parse", [](nb::handle raw) { return parsed_of(ark::parse_chat(bytes_of(raw))); }, "raw"_a.none());
  m.def(
      "_parse_response",
      [](nb::handle raw) { return parsed_of(ark::parse_response(bytes_of(raw))); }, "raw"_a.none());
  m.def(
      "_token_counts", [](nb::handle usage) { return counts_of(ark::token_counts(to_json(usage))); },
      "usage"_a.none());
  m.def(
      "_response_token_counts",
      [](nb::handle usage) { return counts_of(ark::response_token_counts(to_json(usage))); },
      "usage"_a.none());
  m.def(
      "_count",
      [](nb::handle value) -> nb::object {
        if (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr())) {
          const int sign = PyObject_RichCompareBool(value.ptr(), nb::int_(0).ptr(), Py_GE);
          if (sign < 0) throw nb::python_error();
          if (sign) return nb::borrow(value);
        }
        return nb::int_(0);
      },
      "value"_a.none());

  nb::class_<PyParser>(m, "_StreamParser", "Reads the lines of one streamed chat reply.",
                      nb::type_slots(parser_slots))
      .def(
          "__init__",
          [](PyParser* self, nb::handle on_text) {
            new (self) PyParser{nb::borrow(on_text), ark::StreamParser(python_sink(on_text))};
          },
          "on_text"_a.none())
      .def(
          "feed", [](PyParser& p, nb::handle line) { p.parser.feed(bytes_of(line)); }, "line"_a.none())
      .def_prop_ro("_on_text", [](const PyParser& p) { return p.on_text; })
      .def_prop_ro("_pieces",
                   [](const PyParser& p) {
                     nb::list out;
                     for (const u32& s : p.parser.pieces()) out.append(vx::py::from_u32(s));
                     return out;
                   })
      .def_prop_ro("finish_reason",
                   [](const PyParser& p) { return vx::py::from_u32(p.parser.finish_reason()); })
      .def_prop_ro("usage", [](const PyParser& p) { return to_py(p.parser.usage()); })
      .def_prop_ro("done", [](const PyParser& p) { return p.parser.done(); })
      .def_prop_ro("text", [](const PyParser& p) { return vx::py::from_u32(p.parser.text()); });

  nb::class_<PyClient> client(m, "ArkClient", "The model service client.",
                              nb::type_slots(client_slots));
  g.client = client;
  client
      .def("__init__", &init_client,
           nb::sig("def __init__(self, api_key: str | None, base_url: str = DEFAULT_BASE_URL, "
                   "timeout: float = 8.0, transport: Transport | None = None, "
                   "responses_transport: Transport | None = None) -> None"),
           "api_key"_a.none(), "base_url"_a.none() = vx::py::from_u32(ark::DEFAULT_BASE_URL),
           "timeout"_a.none() = 8.0, "transport"_a.none() = nb::none(), "responses_transport"_a.none() = nb::none())
      .def_prop_rw(
          "timeout", [](const PyClient& c) { return c.core->timeout(); },
          [](PyClient& c, double t) { c.core->set_timeout(t); })
      .def_prop_ro("_api_key", [](const PyClient& c) { return vx::py::from_u32(c.core->api_key()); })
      .def_prop_ro("_base_url", [](const PyClient& c) { return vx::py::from_u32(c.core->base_url()); })
      .def_prop_ro("_own_transports", [](const PyClient& c) { return c.core->own_transports(); })
      .def_prop_ro("_transport", [](const PyClient& c) { return c.chat_obj; })
      .def_prop_ro("_responses", [](const PyClient& c) { return c.responses_obj; })
      .def_prop_ro("supports_stream", [](const PyClient& c) { return c.core->supports_stream(); })
      .def("clone",
           [](const PyClient& c) -> nb::object {
             if (!c.core->own_transports()) return nb::none();
             return g.client(vx::py::from_u32(c.core->api_key()),
                             vx::py::from_u32(c.core->base_url()), c.core->timeout());
           })
      .def("warm",
           [](PyClient& c) {
             nb::gil_scoped_release nogil;
             c.core->warm();
           })
      .def("_headers",
           [](const PyClient& c) {
             sync_version();
             return dict_of(c.core->headers());
           })
      .def(
          "_post",
          [](const PyClient& c, nb::handle body, nb::handle headers, double timeout) {
            const std::string b = bytes_of(body);
            const ark::Headers h = headers_of(headers);
            std::string raw;
            {
              nb::gil_scoped_release nogil;
              raw = c.core->post(b, h, timeout);
            }
            return nb::bytes(raw.data(), raw.size());
          },
          "body"_a.none(), "headers"_a.none(), "timeout"_a.none())
      .def(
          "_guarded",
          [](const PyClient& c, nb::handle call) {
            return ark::guarded([&] { return nb::object(call()); }, c.core->api_key());
          },
          "call"_a.none())
      .def(
          "chat",
          [](const PyClient& c, nb::handle model, nb::handle system, nb::handle user,
             nb::handle max_tokens, nb::handle temperature, nb::handle timeout,
             nb::handle cache_key, nb::handle fast) {
            sync_version();
            ark::ChatRequest r{text_of(model, "model"), text_of(system, "system"),
                               text_of(user, "user"), to_json(max_tokens), to_json(temperature),
                               seconds(timeout), optional_text(cache_key, "cache_key"), truth(fast)};
            ark::Reply reply;
            {
              nb::gil_scoped_release nogil;
              reply = c.core->chat(r);
            }
            return reply_of(reply);
          },
          nb::sig("def chat(self, model: str, system: str, user: str, max_tokens: int = 2000, temperature: float = 0.2, timeout: float | None = None, cache_key: str = '', fast: bool = False) -> ArkReply"),
          "model"_a.none(), "system"_a.none(), "user"_a.none(), "max_tokens"_a.none() = 2000, "temperature"_a.none() = 0.2,
          "timeout"_a.none() = nb::none(), "cache_key"_a.none() = "", "fast"_a.none() = false)
      .def(
          "chat_stream",
          [](const PyClient& c, nb::handle model, nb::handle system, nb::handle user,
             nb::handle on_text, nb::handle max_tokens, nb::handle temperature,
             nb::handle timeout, nb::handle fast) {
            sync_version();
            ark::StreamRequest r{text_of(model, "model"), text_of(system, "system"),
                                 text_of(user, "user"), to_json(max_tokens), to_json(temperature),
                                 seconds(timeout), truth(fast)};
            const ark::TextSink sink = python_sink(on_text);
            ark::Reply reply;
            {
              nb::gil_scoped_release nogil;
              reply = c.core->chat_stream(r, sink);
            }
            return reply_of(reply);
          },
          nb::sig("def chat_stream(self, model: str, system: str, user: str, on_text: Callable[[str], object], max_tokens: int = 2000, temperature: float = 0.2, timeout: float | None = None, fast: bool = False) -> ArkReply"),
          "model"_a.none(), "system"_a.none(), "user"_a.none(), "on_text"_a.none(), "max_tokens"_a.none() = 2000,
          "temperature"_a.none() = 0.2, "timeout"_a.none() = nb::none(), "fast"_a.none() = false)
      .def(
          "create_prefix",
          [](const PyClient& c, nb::handle model, nb::handle system, nb::handle timeout,
             nb::handle cache_key) {
            sync_version();
            ark::PrefixRequest r{text_of(model, "model"), text_of(system, "system"),
                                 seconds(timeout), optional_text(cache_key, "cache_key")};
            std::pair<u32, ark::Reply> made;
            {
              nb::gil_scoped_release nogil;
              made = c.core->create_prefix(r);
            }
            return nb::make_tuple(vx::py::from_u32(made.first), reply_of(made.second));
          },
          nb::sig("def create_prefix(self, model: str, system: str, timeout: float | None = None, cache_key: str = '') -> tuple[str, ArkReply]"),
          "model"_a.none(), "system"_a.none(), "timeout"_a.none() = nb::none(), "cache_key"_a.none() = "")
      .def(
          "respond",
          [](const PyClient& c, nb::handle model, nb::handle prefix_id, nb::handle user,
             nb::handle max_tokens, nb::handle temperature, nb::handle timeout,
             nb::handle cache_key, nb::handle fast) {
            sync_version();
            ark::RespondRequest r{text_of(model, "model"), text_of(prefix_id, "prefix_id"),
                                  text_of(user, "user"), to_json(max_tokens), to_json(temperature),
                                  seconds(timeout), optional_text(cache_key, "cache_key"),
                                  truth(fast)};
            ark::Reply reply;
            {
              nb::gil_scoped_release nogil;
              reply = c.core->respond(r);
            }
            return reply_of(reply);
          },
          nb::sig("def respond(self, model: str, prefix_id: str, user: str, max_tokens: int = 2000, temperature: float = 0.2, timeout: float | None = None, cache_key: str = '', fast: bool = False) -> ArkReply"),
          "model"_a.none(), "prefix_id"_a.none(), "user"_a.none(), "max_tokens"_a.none() = 2000, "temperature"_a.none() = 0.2,
          "timeout"_a.none() = nb::none(), "cache_key"_a.none() = "", "fast"_a.none() = false);
}
