// The ark binding's ArkClient: construction, its transports as Python sees them, garbage
// collection, and its calls (conversion and GIL release only).
#include <nanobind/nanobind.h>
#include <nanobind/stl/optional.h>

#include <optional>
#include <utility>

#include "core/text.hpp"
#include "polish/ark/py_client.hpp"
#include "polish/ark/py_parts.hpp"
#include "py/cast.hpp"

namespace nb = nanobind;

namespace vx::ark::binding {

namespace ark = vx::ark;
namespace net = vx::net;
using namespace nb::literals;

namespace {

using ark::PyClient;  // py_client.hpp: other bindings unwrap an ArkClient with it

// Reports to Python's cyclic garbage collector the references this instance holds: its heap type
// and both transport objects. Until nanobind marks the instance ready its fields are not
// constructed, so only the type is visited; with client_clear this lets the collector break a
// cycle that runs through a transport.
int client_traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Py_TYPE(self));
  if (!nb::inst_ready(self)) return 0;
  PyClient* c = nb::inst_ptr<PyClient>(self);
  Py_VISIT(c->chat_obj.ptr());
  Py_VISIT(c->responses_obj.ptr());
  return 0;
}

// Releases all three references when the collector breaks a cycle, and leaves core empty.
int client_clear(PyObject* self) {
  PyClient* c = nb::inst_ptr<PyClient>(self);
  c->core.reset();  // first: its adapters borrow the objects below
  c->chat_obj.reset();
  c->responses_obj.reset();
  return 0;
}

// The slot list is handed to nanobind through type_slots; the zero entry ends it, as the C API
// requires.
PyType_Slot client_slots[] = {{Py_tp_traverse, (void*)client_traverse},
                              {Py_tp_clear, (void*)client_clear},
                              {0, nullptr}};

// Constructs the PyClient in place in the storage nanobind gives __init__. With no transport
// given, both transports are new KeepAliveHTTPS objects; with only `transport` given, chat uses it
// and the Responses transport stays None; a given `responses_transport` is used whether or not
// `transport` is.
void init_client(PyClient* self, const std::optional<Text>& api_key, const Text& base_url,
                 double timeout, nb::handle transport, nb::handle responses_transport) {
  const u32 key = api_key ? api_key->text : u32();
  const u32& base = base_url.text;
  nb::object chat_obj, responses_obj = nb::none();
  auto build = [&](u32v path) {
    nb::object cls = g.module.attr("KeepAliveHTTPS");
    return cls(vx::py::from_u32(u32(vx::text::rstrip(base, U"/")) + u32(path)),
               "timeout"_a = timeout);
  };
  // nb::borrow takes a new reference, so the caller's transport stays alive as long as chat_obj
  // holds it.
  chat_obj = transport.is_none() ? build(ark::CHAT_PATH) : nb::borrow(transport);
  if (!responses_transport.is_none()) responses_obj = nb::borrow(responses_transport);
  else if (transport.is_none()) responses_obj = build(ark::RESPONSES_PATH);
  // Only a client whose transports were all built here counts as owning them; clone depends on
  // this.
  const bool own = transport.is_none() && responses_transport.is_none();
  // adapt gives the native transport for an exact KeepAliveHTTPS and otherwise a PyTransport that
  // only borrows the object, which is why chat_obj and responses_obj are stored next to core.
  auto chat = adapt(chat_obj);
  auto responses = responses_obj.is_none() ? nullptr : adapt(responses_obj);
  new (self) PyClient{std::make_shared<ark::Client>(key, base, timeout, std::move(chat),
                                                    std::move(responses), own),
                      chat_obj, responses_obj};
}

// The result of `_guarded`'s call, whatever it is; any object is taken as the call.
using Call = nb::typed<nb::object, nb::typed<nb::callable, nb::object()>>;

}  // namespace

void bind_client(nb::module_& m) {
  nb::class_<PyClient> client(m, "ArkClient", "The model service client.",
                              nb::type_slots(client_slots));
  // The class handle is kept so that clone can build a new instance by calling the type.
  g.client = client;
  client
      .def("__init__", &init_client, "api_key"_a.none(),
           "base_url"_a = vx::py::from_u32(ark::DEFAULT_BASE_URL), "timeout"_a = 8.0,
           "transport"_a.none() = nb::none(), "responses_transport"_a.none() = nb::none(),
           nb::sig("def __init__(self, api_key: str | None, base_url: str = DEFAULT_BASE_URL, "
                   "timeout: float = 8.0, transport: Transport | None = None, "
                   "responses_transport: Transport | None = None) -> None"))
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
             // Only a client that built its own transports can be rebuilt from key, base URL and
             // timeout; one given its transports returns None. The copy gets new transports of its
             // own.
             if (!c.core->own_transports()) return nb::none();
             return g.client(vx::py::from_u32(c.core->api_key()),
                             vx::py::from_u32(c.core->base_url()), c.core->timeout());
           },
           nb::sig("def clone(self) -> ArkClient | None"))
      .def("warm",
           [](PyClient& c) {
             // Other Python threads run during the warm-up; a PyTransport takes the GIL back
             // itself when it calls into Python.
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
          [](const PyClient& c, const Bytes& body, const HeaderItems& headers, double timeout) {
            // The headers mapping is read while the GIL is held; the Bytes caster has already
            // copied the body, so nothing Python is touched once the GIL is released.
            const ark::Headers h = net::headers_of(headers);
            std::string raw;
            {
              nb::gil_scoped_release nogil;
              raw = c.core->post(body.bytes, h, timeout);
            }
            // The GIL is back once nogil's scope has ended, which building the bytes object needs.
            return nb::bytes(raw.data(), raw.size());
          },
          "body"_a, "headers"_a, "timeout"_a)
      .def(
          "_guarded",
          [](const PyClient& c, const Call& call) {
            // The call runs with the GIL held, inside ark::guarded with the key. `call` may be
            // None, and calling None raises TypeError.
            return ark::guarded([&] { return nb::object(call()); }, c.core->api_key());
          },
          "call"_a.none())
      // The calls name the module's own Python classes (ArkReply, Transport), which no caster
      // can: their signatures are written out, and their arguments read by the casters.
      .def(
          "chat",
          [](const PyClient& c, const Text& model, const Text& system, const Text& user,
             nb::handle max_tokens, nb::handle temperature, std::optional<double> timeout,
             const Text& cache_key, vx::py::Flag fast) {
            sync_version();
            // to_json turns None into JSON null and a value JSON cannot hold into a discarded
            // value; e.g. max_tokens=2**64 fits neither int64 nor uint64 and becomes discarded.
            ark::ChatRequest r{model.text,      system.text, user.text, to_json(max_tokens),
                               to_json(temperature), timeout, cache_key.text, fast};
            ark::Reply reply;
            {
              nb::gil_scoped_release nogil;
              reply = c.core->chat(r);
            }
            return reply_of(reply);
          },
          "model"_a, "system"_a, "user"_a, "max_tokens"_a.none() = 2000,
          "temperature"_a.none() = 0.2, "timeout"_a.none() = nb::none(), "cache_key"_a = "",
          "fast"_a.none() = false,
          nb::sig("def chat(self, model: str, system: str, user: str, max_tokens: int = 2000, "
                  "temperature: float = 0.2, timeout: float | None = None, cache_key: str = '', "
                  "fast: bool = False) -> ArkReply"))
      .def(
          "chat_stream",
          [](const PyClient& c, const Text& model, const Text& system, const Text& user,
             const OnText& on_text, nb::handle max_tokens, nb::handle temperature,
             std::optional<double> timeout, vx::py::Flag fast) {
            sync_version();
            ark::StreamRequest r{model.text, system.text, user.text, to_json(max_tokens),
                                 to_json(temperature), timeout, fast};
            // The sink wraps a Python callable, so it is built before the GIL is released.
            const ark::TextSink sink = python_sink(on_text);
            ark::Reply reply;
            {
              nb::gil_scoped_release nogil;
              reply = c.core->chat_stream(r, sink);
            }
            return reply_of(reply);
          },
          "model"_a, "system"_a, "user"_a, "on_text"_a.none(), "max_tokens"_a.none() = 2000,
          "temperature"_a.none() = 0.2, "timeout"_a.none() = nb::none(),
          "fast"_a.none() = false,
          nb::sig("def chat_stream(self, model: str, system: str, user: str, "
                  "on_text: Callable[[str], object], max_tokens: int = 2000, "
                  "temperature: float = 0.2, timeout: float | None = None, "
                  "fast: bool = False) -> ArkReply"))
      .def(
          "create_prefix",
          [](const PyClient& c, const Text& model, const Text& system,
             std::optional<double> timeout, const Text& cache_key) {
            sync_version();
            ark::PrefixRequest r{model.text, system.text, timeout, cache_key.text};
            std::pair<u32, ark::Reply> made;
            {
              nb::gil_scoped_release nogil;
              made = c.core->create_prefix(r);
            }
            // The result is the pair (prefix id, ArkReply) that the Python signature names.
            return nb::make_tuple(vx::py::from_u32(made.first), reply_of(made.second));
          },
          "model"_a, "system"_a, "timeout"_a.none() = nb::none(), "cache_key"_a = "",
          nb::sig("def create_prefix(self, model: str, system: str, timeout: float | None = None, "
                  "cache_key: str = '') -> tuple[str, ArkReply]"))
      .def(
          "respond",
          [](const PyClient& c, const Text& model, const Text& prefix_id, const Text& user,
             nb::handle max_tokens, nb::handle temperature, std::optional<double> timeout,
             const Text& cache_key, vx::py::Flag fast) {
            sync_version();
            ark::RespondRequest r{model.text,           prefix_id.text, user.text,
                                  to_json(max_tokens),  to_json(temperature), timeout,
                                  cache_key.text,       fast};
            ark::Reply reply;
            {
              nb::gil_scoped_release nogil;
              reply = c.core->respond(r);
            }
            return reply_of(reply);
          },
          "model"_a, "prefix_id"_a, "user"_a, "max_tokens"_a.none() = 2000,
          "temperature"_a.none() = 0.2, "timeout"_a.none() = nb::none(), "cache_key"_a = "",
          "fast"_a.none() = false,
          nb::sig("def respond(self, model: str, prefix_id: str, user: str, "
                  "max_tokens: int = 2000, temperature: float = 0.2, "
                  "timeout: float | None = None, cache_key: str = '', "
                  "fast: bool = False) -> ArkReply"));
}

}  // namespace vx::ark::binding
