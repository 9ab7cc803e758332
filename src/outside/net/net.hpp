// The keep-alive HTTPS transport: POST requests to one fixed URL over one kept-alive
// connection, on libcurl. Python sees it as voxtrel.net.KeepAliveHTTPS; the model service
// client calls it from C++ directly, without the GIL.
//
//   KeepAliveHTTPS t("https://host/api/v3/chat/completions", 8.0);
//   std::string reply = t.post(body, {{"Content-Type", "application/json"}}, 8.0);
//   t.post_stream(body, headers, [](std::string_view line) { ... }, 8.0);
//   t.warm();
//
// Connection. One libcurl easy handle per instance is reused from request to request, so the
// TCP connection and its TLS session stay open between requests (HTTP/1.1 keep-alive; HTTP/2
// when the server offers it through ALPN). Calls may come from several threads at once: a call
// that finds the handle busy takes a handle of its own (at most kMaxIdle handles are kept for
// later calls). Redirects are never followed. A proxy named by the environment (https_proxy)
// is used, except for loopback addresses.
//
// Safety. TLS peer and host name verification are always on; `ca_file` replaces the system's
// trusted roots (for a test CA), it never turns checking off. The URL must be https, or plain
// http to a loopback address (127.0.0.0/8, ::1, "localhost") for local testing; any other URL is
// refused by each request before anything is sent (Failure of kind "insecure_url"), so a key in
// the headers never travels in clear over a network. A header name or value holding a line
// break or NUL is refused (kind "bad_header"). Nothing here logs or keeps the headers.
//
// Time-out. Each request is bounded as a whole (connecting, sending, the whole reply or the
// whole stream) by its `timeout` in seconds; a time-out of 0 or less (or NaN) is spent before
// the request starts, and infinity means no bound.
//
// Errors (all derive from std::exception):
//   HTTPStatusError   the reply's status is outside 200-299: status() and body() (the whole
//                     reply body, for a stream too).
//   TimeoutError      the request ran out of time.
//   Failure           any other failure, with kind() one of the names below and a message
//                     (libcurl's explanation; never a header).
//                       "refused"       the connection was refused
//                       "dns"           the host name could not be resolved
//                       "tls"           TLS handshake or certificate verification failed
//                       "reset"         the connection broke (reset, closed early, cut reply)
//                       "network"       any other network failure
//                       "insecure_url"  the URL is neither https nor http to loopback
//                       "bad_url"       the URL cannot be read
//                       "bad_header"    a header holds a line break or NUL
//                       "too_large"     the reply (or a streamed line) exceeds kMaxReply
//   An exception thrown by on_line ends the request and leaves post_stream unchanged (it is
//   carried across libcurl and rethrown).
//
// post_stream hands on_line every line of the reply body in arrival order, each with its "\n"
// (a last line without one is handed over as it is when the reply ends); on_line runs on the
// calling thread, inside the transfer. For an error status no line is handed over.
//
// warm() opens the connection ahead of the first request by sending one HEAD request to the
// URL without the caller's headers (so no key); whatever its status, the connection stays
// open for the next request when the server keeps it alive.
// It is best effort: a failure is dropped (the next request will report it).
#pragma once

#include <cstddef>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::net {

using Headers = std::vector<std::pair<std::string, std::string>>;
using LineSink = std::function<void(std::string_view line)>;

class [[gnu::visibility("default")]] HTTPStatusError : public std::runtime_error {
 public:
  HTTPStatusError(long status, std::string body);
  ~HTTPStatusError() override;
  long status() const noexcept { return status_; }
  const std::string& body() const noexcept { return body_; }

 private:
  long status_;
  std::string body_;
};

class [[gnu::visibility("default")]] TimeoutError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
  ~TimeoutError() override;
};

class [[gnu::visibility("default")]] Failure : public std::runtime_error {
 public:
  Failure(std::string kind, const std::string& message);
  ~Failure() override;
  const std::string& kind() const noexcept { return kind_; }

 private:
  std::string kind_;
};

// Whether a URL may carry a key: https, or http to a loopback host. Never throws.
bool secure_url(std::string_view url) noexcept;

class [[gnu::visibility("default")]] KeepAliveHTTPS {
 public:
  static constexpr std::size_t kMaxIdle = 4;
  // The largest reply body (or line of a streamed reply) accepted; a larger one ends the
  // request with Failure "too_large".
  static constexpr std::size_t kMaxReply = 16u << 20;

  // Nothing is opened or checked here; the URL is checked by each request.
  explicit KeepAliveHTTPS(std::string url, double timeout = 8.0, std::string ca_file = {});
  ~KeepAliveHTTPS();
  KeepAliveHTTPS(const KeepAliveHTTPS&) = delete;
  KeepAliveHTTPS& operator=(const KeepAliveHTTPS&) = delete;

  const std::string& url() const noexcept { return url_; }
  double timeout() const noexcept { return timeout_; }
  const std::string& ca_file() const noexcept { return ca_file_; }

  // The reply body. Thread-safe.
  std::string post(std::string_view body, const Headers& headers, double timeout);
  // Hands each line of the reply to on_line. Thread-safe.
  void post_stream(std::string_view body, const Headers& headers, const LineSink& on_line,
                   double timeout);
  // Opens the connection ahead. Never throws.
  void warm() noexcept;

  // Test hook: how many connections the handles have opened so far.
  long connections_opened() const noexcept;

  struct Handle;

 private:
  std::string perform(std::string_view body, const Headers& headers, const LineSink* on_line,
                      double timeout);
  std::unique_ptr<Handle> take();
  void give_back(std::unique_ptr<Handle> h) noexcept;

  std::string url_;
  double timeout_;
  std::string ca_file_;
  mutable std::mutex idle_mutex_;
  std::vector<std::unique_ptr<Handle>> idle_;
  std::atomic<long> opened_{0};
};

}  // namespace vx::net
