// The model service client: chat completions, streamed chat and cached prompt prefixes over
// two transports, every failure reported as one ArkError. Python sees it as
// voxtrel.polish.ark; the polishing engine calls it from C++ on its worker threads, without the
// GIL when the transports are the native keep-alive ones.
//
//   vx::ark::Client c(U"key");                        // its own two KeepAliveHTTPS transports
//   vx::ark::Reply r = c.chat({.model = U"m", .system = U"…", .user = U"…", .max_tokens = 60});
//
// Threads. A Client takes no lock of its own and keeps no state between calls; its fields
// change only through set_timeout (atomic). Calls from several threads reach its transports at
// once; KeepAliveHTTPS serves them (each concurrent call on a handle of its own). Use clone()
// to give a worker its own connections.
//
// Errors. Every request operation throws ArkError and nothing else of its own. An error raised
// by a transport or a callback is mapped by guarded(): ArkError unchanged; HTTPStatusError to
// status_message(status) with `status` (a 4xx reply is logged, with the key masked, and a short
// error code the service put in its JSON body is appended); a time-out to `timed_out`; anything
// else to the general message followed by the failure kind's name and "）". Errors of the host
// language (Python) that cross a transport are read by the host reader the binding installs:
// the host's own ArkError and its BaseExceptions pass unchanged.
//
// Failure kinds, the names that end some messages before "）":
//   request   timeout; refused, dns, tls, reset, network, insecure_url, bad_url, bad_header, too_large (the
//             transport's, net.hpp; a Python transport's OSErrors read the same way); encode (a
//             text with a lone surrogate, a value JSON cannot hold); callback (on_text raised);
//             transport (any other error of a Python transport); internal (any other C++ error)
//   reply     not_utf8, not_json, wrong_kind, missing_member, out_of_range
//
// Safety. The key is never logged and never put in an error text; headers are never logged.
// The native transport sends only over https, or plain http to loopback (net.hpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "outside/net/net.hpp"

namespace vx::ark {

using u32 = std::u32string;
using u32v = std::u32string_view;
using net::Headers;
using net::LineSink;

inline constexpr u32v DEFAULT_BASE_URL = U"https://ark.cn-beijing.volces.com/api/v3";
inline constexpr u32v CHAT_PATH = U"/chat/completions";
inline constexpr u32v RESPONSES_PATH = U"/responses";
inline constexpr long PREFIX_TTL_SECONDS = 3600;
inline constexpr std::string_view LOGGER = "voxtrel.polish.ark";
// The HTTP statuses that have a hint of their own, in the order of _STATUS_HINTS.
inline constexpr long HINTED_STATUSES[] = {400, 401, 403, 404, 429};
// The longest error code of a 4xx reply body that is appended to the message.
inline constexpr std::size_t kMaxErrorCode = 64;

// One model reply. Token counts are at least 0.
struct Reply {
  u32 text;
  std::int64_t input_tokens = 0;
  std::int64_t cached_tokens = 0;
  std::int64_t output_tokens = 0;
  double latency = 0.0;
  u32 finish_reason;
  std::optional<bool> fast;
  bool operator==(const Reply&) const = default;
};

class [[gnu::visibility("default")]] ArkError : public std::exception {
 public:
  explicit ArkError(u32 message, std::optional<long> status = std::nullopt, bool timed_out = false);
  ~ArkError() override;
  const char* what() const noexcept override { return what_.c_str(); }  // UTF-8
  const u32& message() const noexcept { return message_; }
  std::optional<long> status() const noexcept { return status_; }
  bool timed_out() const noexcept { return timed_out_; }

 private:
  u32 message_;
  std::string what_;
  std::optional<long> status_;
  bool timed_out_;
};

// ---- sealed texts ----------------------------------------------------------------------------
// Entry i of the module's sealed table, opened now (the C++ twin of voxtrel.assets._voxtrel_s;
// no GIL). Throws vx::assets::SealError for a damaged entry.
u32 sealed_text(std::size_t i);
// _STATUS_HINTS: the hints, opened once by install_hints (the binding opens them through
// Python at import); before that, status_message opens them itself.
void install_hints(const u32 (&hints)[5]);

// _status_message: the hint (or text 18 for 500 and above, else 19), then "（HTTP <status>）".
u32 status_message(long status);

// ---- transports --------------------------------------------------------------------------------
// What the client needs of a transport. post_stream may be absent (can_stream false).
class [[gnu::visibility("default")]] Transport {
 public:
  virtual ~Transport();
  virtual std::string post(std::string_view body, const Headers& headers, double timeout) = 0;
  virtual bool can_stream() const = 0;
  virtual void post_stream(std::string_view body, const Headers& headers,
                           const LineSink& on_line, double timeout) = 0;
  // Gets ready ahead; does nothing when the transport has no warm.
  virtual void warm() = 0;
};

// The native transport: a KeepAliveHTTPS called directly.
class [[gnu::visibility("default")]] KeepAliveTransport final : public Transport {
 public:
  explicit KeepAliveTransport(std::shared_ptr<net::KeepAliveHTTPS> t) : t_(std::move(t)) {}
  std::string post(std::string_view body, const Headers& headers, double timeout) override;
  bool can_stream() const override { return true; }
  void post_stream(std::string_view body, const Headers& headers, const LineSink& on_line,
                   double timeout) override;
  void warm() override;
  const std::shared_ptr<net::KeepAliveHTTPS>& native() const noexcept { return t_; }

 private:
  std::shared_ptr<net::KeepAliveHTTPS> t_;
};

// ---- the request frame ----------------------------------------------------------------------
// How the host language's errors read (installed once by the binding; see guarded).
struct HostError {
  enum class Kind { pass, http_status, timeout, other };
  Kind kind = Kind::other;
  long status = 0;
  std::string body;
  std::string name;  // the failure kind's name, for Kind::other
};
using HostReader = std::optional<HostError> (*)(const std::exception& e);
void install_host_reader(HostReader reader) noexcept;

// The three errors of guarded's rules 2 to 4, built from their parts. `key` is masked in the
// logged body and never appended (see the header comment).
ArkError status_error(long status, std::string_view body, u32v key);
ArkError timeout_error();
ArkError other_error(std::string_view kind);

// Maps the exception in flight (called from a catch block). callback_failed: the caller's
// callback raised it (kind "callback").
[[noreturn]] void rethrow_mapped(u32v key, bool callback_failed);

// _guarded: call(), with every std::exception it throws mapped as above. Exceptions not derived
// from std::exception (thread cancellation) pass unchanged.
template <class F>
decltype(auto) guarded(F&& call, u32v key = {}, const bool* callback_failed = nullptr) {
  try {
    return std::forward<F>(call)();
  } catch (const std::exception&) {
    rethrow_mapped(key, callback_failed && *callback_failed);
  }
}

// The thinking option's model rule (plain substring tests; case counts).
bool wants_thinking(u32v model) noexcept;
// _tier and _route_by on a payload being built.
void tier(json::Value& payload, bool fast);
void route_by(json::Value& payload, u32v cache_key);
// A text as UTF-8 for a request body; a lone surrogate throws net::Failure("encode").
std::string body_text(u32v s);
// The body as Python's json.dumps(payload, ensure_ascii=False).encode(); a value JSON cannot
// hold throws net::Failure("encode").
std::string write_body(const json::Value& payload);

// ---- reading replies --------------------------------------------------------------------------
struct Parsed {
  u32 text;
  u32 finish_reason;
  json::Value usage;  // null when absent
};
struct Counts {
  std::int64_t input = 0, cached = 0, output = 0;
  bool operator==(const Counts&) const = default;
};
// Whether a member is set: present and none of null, false, 0, "", [], {}.
bool is_set(const json::Value* v) noexcept;
// A set value as text: a string unchanged, true/false as True/False, others as JSON text.
u32 as_text(const json::Value& v);
// _parse / _parse_response: throw ArkError (text 20 + kind + "）", or 21).
Parsed parse_chat(std::string_view raw);
Parsed parse_response(std::string_view raw);
// create_prefix's reading of its reply: the prefix id and the usage (null when absent). Throws ArkError
// (text 6 + kind + "）" for a reply that cannot be read, 7 when the id is not a non-empty text).
std::pair<u32, json::Value> parse_prefix(std::string_view raw);
// _count: a non-negative integer (not a boolean), else 0.
std::int64_t count(const json::Value* v) noexcept;
// _token_counts / _response_token_counts: log warning 22 for a usage that is not an object.
Counts token_counts(const json::Value& usage);
Counts response_token_counts(const json::Value& usage);

// _StreamParser: reads the lines of a streamed chat reply.
using TextSink = std::function<void(u32v piece)>;
class StreamParser {
 public:
  explicit StreamParser(TextSink on_text) : on_text_(std::move(on_text)) {}
  // One line as bytes, with or without its line end. Throws ArkError (15, 16, 17, or the
  // general error of kind "wrong_kind" for "choices" that cannot be walked); an exception of
  // on_text leaves unchanged (the piece is already kept).
  void feed(std::string_view line);
  u32 text() const;
  const std::vector<u32>& pieces() const noexcept { return pieces_; }
  const u32& finish_reason() const noexcept { return finish_reason_; }
  const json::Value& usage() const noexcept { return usage_; }  // null when none was set
  bool done() const noexcept { return done_; }
  // Whether on_text threw.
  const bool* callback_failed() const noexcept { return &callback_failed_; }
  const TextSink& on_text() const noexcept { return on_text_; }
  // Masks every occurrence of `key` in the service's error messages.
  void hide(u32 key);

 private:
  TextSink on_text_;
  std::vector<u32> pieces_;
  u32 finish_reason_;
  json::Value usage_;
  bool done_ = false;
  bool callback_failed_ = false;
  u32 hidden_;
};

// ---- the client ----------------------------------------------------------------------------------
struct ChatRequest {
  u32 model{}, system{}, user{};
  json::Value max_tokens = 2000;
  json::Value temperature = 0.2;
  std::optional<double> timeout{};  // none: the client's
  u32 cache_key{};
  bool fast = false;
};
struct StreamRequest {
  u32 model{}, system{}, user{};
  json::Value max_tokens = 2000;
  json::Value temperature = 0.2;
  std::optional<double> timeout{};
  bool fast = false;
};
struct PrefixRequest {
  u32 model{}, system{};
  std::optional<double> timeout{};
  u32 cache_key{};
};
struct RespondRequest {
  u32 model{}, prefix_id{}, user{};
  json::Value max_tokens = 2000;
  json::Value temperature = 0.2;
  std::optional<double> timeout{};
  u32 cache_key{};
  bool fast = false;
};

class [[gnu::visibility("default")]] Client {
 public:
  // Builds its own two KeepAliveHTTPS transports (base URL without trailing "/" + path).
  explicit Client(u32v api_key, u32v base_url = DEFAULT_BASE_URL, double timeout = 8.0);
  // Given transports: `chat` non-null; `responses` may be null. `own`: the transports were
  // built for this client (clone is allowed).
  Client(u32v api_key, u32v base_url, double timeout, std::shared_ptr<Transport> chat,
         std::shared_ptr<Transport> responses, bool own);

  // base_url with every trailing "/" removed, followed by path, as UTF-8.
  static std::string transport_url(u32v base_url, u32v path);

  const u32& api_key() const noexcept { return api_key_; }
  const u32& base_url() const noexcept { return base_url_; }
  double timeout() const noexcept { return timeout_.load(); }
  void set_timeout(double t) noexcept { timeout_.store(t); }
  bool own_transports() const noexcept { return own_; }
  const std::shared_ptr<Transport>& chat_transport() const noexcept { return chat_; }
  const std::shared_ptr<Transport>& responses_transport() const noexcept { return responses_; }

  // A new client with the same key, base URL and current time-out and transports of its own;
  // null when the transports were given.
  std::unique_ptr<Client> clone() const;
  bool supports_stream() const { return chat_->can_stream(); }
  // Warms the chat transport, then the Responses transport; errors are not caught.
  void warm();

  // _headers: Content-Type, Authorization, User-Agent ("voxtrel/" + version). Throws ArkError
  // 10 or 11 for an empty or unusable key.
  Headers headers() const;
  // _post: the chat transport's post, guarded.
  std::string post(std::string_view body, const Headers& headers, double timeout) const;

  Reply chat(const ChatRequest& r) const;
  Reply chat_stream(const StreamRequest& r, const TextSink& on_text) const;
  std::pair<u32, Reply> create_prefix(const PrefixRequest& r) const;
  Reply respond(const RespondRequest& r) const;

  // The package version sent in the User-Agent header, for every client (the binding sets it
  // from the module's __version__ at import and again whenever that name changes). Thread-safe.
  static void set_version(std::string version);

 private:
  double resolve(std::optional<double> t) const noexcept { return t ? *t : timeout(); }
  Transport& responses_or_fail() const;

  u32 api_key_;
  std::atomic<double> timeout_;
  u32 base_url_;
  bool own_;
  std::shared_ptr<Transport> chat_;
  std::shared_ptr<Transport> responses_;
};

}  // namespace vx::ark
