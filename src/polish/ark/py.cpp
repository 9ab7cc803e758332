// voxtrel.polish.ark: the Python face of the model service client (ark.hpp). Conversion, GIL
// release, argument names and defaults, the records and errors as Python classes, and the
// adapter that lets any Python object with `post` serve as a transport.
//
// Transports. A KeepAliveHTTPS of voxtrel.net (exactly that class) is called natively, without
// the GIL. Any other object is wrapped: its `post`, `post_stream` and `warm` are looked up by
// name at each use, with the GIL taken for the call. An error a Python transport or callback
// raises crosses the C++ code as the same object; the host reader tells the frame what it is
// (ArkError and BaseExceptions pass unchanged).
//
// Arguments. The texts of a request (model, prompts, prefix id, cache key, key, base URL) are
// read with their lone surrogates kept (py_parts.hpp: Text), so that such a text fails the
// request as the ArkError of kind "encode" the frame gives (the key: the key check's error), and
// nothing is sent; bodies and reply lines are bytes or a str (Bytes); headers any mapping of
// texts; flags are tested for truth; `max_tokens` and `temperature` are any value, written into
// the body as JSON (one JSON cannot hold fails as "encode"). The rest goes through the shared
// casters (py/cast.hpp).
//
// Files: py.cpp (the module: its names, records, errors, functions, _StreamParser),
// py_client.cpp (ArkClient), py_transport.cpp (Python transports, the host reader),
// py_convert.cpp (values), py_parts.hpp (what they share).
#include <nanobind/nanobind.h>
#include <nanobind/stl/shared_ptr.h>
#include <nanobind/stl/string.h>

#include <memory>
#include <optional>
#include <string>

#include "core/text.hpp"
#include "outside/net/net.hpp"
#include "polish/ark/ark.hpp"
#include "polish/ark/py_parts.hpp"
#include "py/gil.hpp"
#include "py/log.hpp"
#include "py/cast.hpp"
#include "py/module.hpp"
#include "py/records.hpp"
#include "py/sealed.hpp"
#include "sealed/ark.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::ark::binding {

State g;

// The request's mapping that _tier and _route_by add to: any object, written as payload[k] = v.
using Payload = nb::typed<nb::object, nb::typed<nb::dict, nb::str, nb::object>>;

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

}  // namespace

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

}  // namespace vx::ark::binding

namespace ark = vx::ark;
using ark::u32;
using namespace vx::ark::binding;

VX_MODULE(ark, m) {
  m.doc() = "The model service client: chat, streamed chat and cached prompt prefixes.";
  load(m);

  m.def(
      "_status_message", [](vx::py::Index status) { return ark::status_message(status); },
      "status"_a);
  m.def(
      "_tier",
      [](const Payload& payload, vx::py::Flag fast) {
        if (fast) payload["service_tier"] = "fast";
      },
      "payload"_a, "fast"_a);
  m.def(
      "_route_by",
      [](const Payload& payload, const nb::str& cache_key) {
        if (nb::len(cache_key) > 0) payload["prompt_cache_key"] = cache_key;
      },
      "payload"_a, "cache_key"_a);
  m.def(
      "_parse", [](const Bytes& raw) { return parsed_of(ark::parse_chat(raw.bytes)); }, "raw"_a);
  m.def(
      "_parse_response",
      [](const Bytes& raw) { return parsed_of(ark::parse_response(raw.bytes)); }, "raw"_a);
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
          [](PyParser* self, const OnText& on_text) {
            new (self) PyParser{on_text, ark::StreamParser(python_sink(on_text))};
          },
          "on_text"_a.none())
      .def(
          "feed", [](PyParser& p, const Bytes& line) { p.parser.feed(line.bytes); }, "line"_a)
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

  bind_client(m);
}
