// The client: construction, transports, clone and warm; chat completions and cached prompt
// prefixes.
#include <chrono>

#include "core/text.hpp"
#include "polish/ark/ark.hpp"
#include "polish/ark/sealed_ids.hpp"

namespace vx::ark {

// Implements the native transport by forwarding to its KeepAliveHTTPS, builds and clones clients,
// and runs the three request kinds. chat, create_prefix and respond share one pattern. Each builds
// the JSON payload and posts it inside guarded, so encode failures and transport errors come out
// as ArkError. The reply is then parsed outside guarded, where the parsers throw ArkError
// themselves, and its usage becomes token counts. Latency runs on the steady clock from before the
// post until the Reply is built, so it includes parsing.
Transport::~Transport() = default;

std::string KeepAliveTransport::post(std::string_view body, const Headers& headers,
                                     double timeout) {
  return t_->post(body, headers, timeout);
}

void KeepAliveTransport::post_stream(std::string_view body, const Headers& headers,
                                     const LineSink& on_line, double timeout) {
  t_->post_stream(body, headers, on_line, timeout);
}

void KeepAliveTransport::warm() { t_->warm(); }

namespace {

// Each call makes a fresh KeepAliveHTTPS, so clients built this way never share connections; the
// time-out also becomes the transport's own.
std::shared_ptr<Transport> own_transport(u32v base_url, u32v path, double timeout) {
  return std::make_shared<KeepAliveTransport>(
      std::make_shared<net::KeepAliveHTTPS>(Client::transport_url(base_url, path), timeout));
}

}  // namespace

std::string Client::transport_url(u32v base_url, u32v path) {
  return body_text(u32(text::rstrip(base_url, U"/")) + u32(path));
}

Client::Client(u32v api_key, u32v base_url, double timeout)
    : Client(api_key, base_url, timeout, own_transport(base_url, CHAT_PATH, timeout),
             own_transport(base_url, RESPONSES_PATH, timeout), true) {}

// The key is stored through text::strip, and headers() tests that stripped form; base_url is kept
// as given, trailing slashes included. A null chat transport is a std::invalid_argument, not an
// ArkError.
Client::Client(u32v api_key, u32v base_url, double timeout, std::shared_ptr<Transport> chat,
               std::shared_ptr<Transport> responses, bool own)
    : api_key_(text::strip(api_key)),
      timeout_(timeout),
      base_url_(base_url),
      own_(own),
      chat_(std::move(chat)),
      responses_(std::move(responses)) {
  if (!chat_) throw std::invalid_argument("the chat transport is missing");
}

// Rebuilding through the first constructor gives the copy new connections and the time-out current
// at the moment of cloning.
std::unique_ptr<Client> Client::clone() const {
  if (!own_) return nullptr;
  return std::make_unique<Client>(api_key_, base_url_, timeout());
}

// A failure of the chat warm propagates and skips the Responses warm.
void Client::warm() {
  chat_->warm();
  if (responses_) responses_->warm();
}

// Thrown directly, outside guarded, before any payload or header work.
Transport& Client::responses_or_fail() const {
  if (!responses_) throw ArkError(open(Id::kNoResponses));
  return *responses_;
}

// Headers are built first and outside guarded, so a key error comes out before any timing or
// encoding.
Reply Client::chat(const ChatRequest& r) const {
  const Headers h = headers();
  const auto start = std::chrono::steady_clock::now();
  const std::string raw = guarded(
      [&] {
        json::Value payload = json::Value::object();
        payload["model"] = body_text(r.model);
        payload["messages"] =
            json::Value::array({message("system", r.system), message("user", r.user)});
        payload["max_tokens"] = r.max_tokens;
        payload["temperature"] = r.temperature;
        // Only models matching wants_thinking get thinking disabled; the others get no thinking
        // member at all.
        if (wants_thinking(r.model)) payload["thinking"] = json::Value{{"type", "disabled"}};
        route_by(payload, r.cache_key);
        tier(payload, r.fast);
        const std::string body = write_body(payload);
        return chat_->post(body, h, resolve(r.timeout));
      },
      api_key_);
  const Parsed p = parse_chat(raw);
  const Counts c = token_counts(p.usage);
  // fast is always set here, from the request, while create_prefix reports false.
  return Reply{p.text, c.input, c.cached, c.output, seconds_since(start), p.finish_reason, r.fast};
}

// expire_at uses wall-clock seconds since the epoch plus PREFIX_TTL_SECONDS, e.g. 1000000 gives
// 1003600. The steady clock is kept separately for latency. A missing Responses transport fails
// before the key is checked.
std::pair<u32, Reply> Client::create_prefix(const PrefixRequest& r) const {
  Transport& t = responses_or_fail();
  const auto now = std::chrono::system_clock::now();
  const long long expire_at =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() +
      PREFIX_TTL_SECONDS;
  const auto start = std::chrono::steady_clock::now();
  const std::string raw = guarded(
      [&] {
        json::Value payload = json::Value::object();
        payload["model"] = body_text(r.model);
        payload["input"] = json::Value::array({message("system", r.system)});
        payload["caching"] = json::Value{{"type", "enabled"}, {"prefix", true}};
        payload["expire_at"] = expire_at;
        if (wants_thinking(r.model)) payload["thinking"] = json::Value{{"type", "disabled"}};
        route_by(payload, r.cache_key);
        const std::string body = write_body(payload);
        // Unlike chat, the headers are built inside guarded; their ArkError passes through
        // unchanged.
        const Headers h = headers();
        return t.post(body, h, resolve(r.timeout));
      },
      api_key_);
  auto [id, usage] = parse_prefix(raw);
  const Counts c = response_token_counts(usage);
  // A prefix reply carries no text or finish reason, only counts and latency.
  Reply reply{U"", c.input, c.cached, c.output, seconds_since(start), U"", false};
  return {std::move(id), std::move(reply)};
}

// The reply chains onto the cached prefix through previous_response_id. The token limit goes out
// as max_output_tokens, and store is false, so the service is asked not to keep this response.
Reply Client::respond(const RespondRequest& r) const {
  Transport& t = responses_or_fail();
  const auto start = std::chrono::steady_clock::now();
  const std::string raw = guarded(
      [&] {
        json::Value payload = json::Value::object();
        payload["model"] = body_text(r.model);
        payload["previous_response_id"] = body_text(r.prefix_id);
        payload["input"] = json::Value::array({message("user", r.user)});
        payload["max_output_tokens"] = r.max_tokens;
        payload["temperature"] = r.temperature;
        payload["store"] = false;
        if (wants_thinking(r.model)) payload["thinking"] = json::Value{{"type", "disabled"}};
        route_by(payload, r.cache_key);
        tier(payload, r.fast);
        const std::string body = write_body(payload);
        const Headers h = headers();
        return t.post(body, h, resolve(r.timeout));
      },
      api_key_);
  const Parsed p = parse_response(raw);
  const Counts c = response_token_counts(p.usage);
  return Reply{p.text, c.input, c.cached, c.output, seconds_since(start), p.finish_reason, r.fast};
}

}  // namespace vx::ark
