// KeepAliveHTTPS on libcurl: one reused easy handle per instance (see net.hpp).
#include <curl/curl.h>

#include <cmath>
#include <climits>
#include <exception>
#include <mutex>

#include "outside/net/net.hpp"

namespace vx::net {

// The message holds only the status, e.g. "HTTP 503"; the reply body is kept apart in body_, so
// printing the exception never shows it.
HTTPStatusError::HTTPStatusError(long status, std::string body)
    : std::runtime_error("HTTP " + std::to_string(status)), status_(status), body_(std::move(body)) {}
HTTPStatusError::~HTTPStatusError() = default;
TimeoutError::~TimeoutError() = default;
Failure::Failure(std::string kind, const std::string& message)
    : std::runtime_error(message), kind_(std::move(kind)) {}
Failure::~Failure() = default;

namespace {

// curl_global_init runs once per process, from whichever of secure_url, a Handle or the
// constructor comes first; std::call_once makes concurrent first callers wait for it.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds only A–Z to lowercase; every other byte must match exactly, and different lengths fail at
// once.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool loopback_host(std::string_view host) {
  if (ascii_iequal(host, "localhost") || host == "[::1]" || host == "::1") return true;
  // 127.0.0.0/8 written as a dotted quad.
  if (host.substr(0, 4) != "127.") return false;
  int parts = 0, digits = 0;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 3) return false;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

// Which kind of failure a libcurl result is.
std::string kind_of(CURLcode code) {
  // Maps libcurl codes onto the Failure kinds of net.hpp; any code not named here falls to
  // "network". A time-out never reaches here, since perform throws TimeoutError before asking.
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return "refused";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "dns";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
      return "tls";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_WEIRD_SERVER_REPLY:
      return "reset";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "bad_url";
    default:
      return "network";
  }
}

long timeout_ms(double seconds) {
  // !(seconds > 0) also catches NaN, so zero, negatives and NaN all count as spent.
  if (!(seconds > 0)) throw TimeoutError("the request's time-out was spent before it started");
  if (std::isinf(seconds)) return 0;  // libcurl: no limit
  // Rounds up so a tiny positive time-out never becomes 0, which libcurl reads as no limit: 0.0004
  // s → 0.4 → 1 ms; values at or past LONG_MAX are clamped to it.
  const double ms = std::ceil(seconds * 1000.0);
  return ms >= static_cast<double>(LONG_MAX) ? LONG_MAX : static_cast<long>(ms);
}

// A CR or LF would end the header line and start another; a NUL would cut the C string handed to
// libcurl.
bool header_safe(std::string_view s) {
  for (char c : s)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

// Owns one request's header list and frees it on scope exit, also when a Failure is thrown while
// it is being built.
struct Slist {
  curl_slist* list = nullptr;
  ~Slist() { curl_slist_free_all(list); }
  void add(const std::string& line) {
    // On failure curl_slist_append returns null and leaves the old list alone, so list is replaced
    // only on success and stays freeable.
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) throw std::bad_alloc();
    list = next;
  }
};

}  // namespace

// Parses with libcurl's own URL parser; an unparsable URL, a missing scheme or host, or a failed
// allocation gives false.
bool secure_url(std::string_view url) noexcept {
  global_init();
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = false;
  const std::string text(url);
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      const std::string_view s(scheme);
      ok = ascii_iequal(s, "https") || (ascii_iequal(s, "http") && loopback_host(host));
    }
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return ok;
}

struct KeepAliveHTTPS::Handle {
  CURL* easy = nullptr;
  // Filled by libcurl through CURLOPT_ERRORBUFFER; perform clears it before each transfer so a
  // stale message is never reported.
  char error[CURL_ERROR_SIZE] = {};
  Handle() {
    global_init();
    easy = curl_easy_init();
    if (!easy) throw std::bad_alloc();
  }
  ~Handle() { curl_easy_cleanup(easy); }
};

namespace {

// One transfer's reading of the reply: the whole body, or lines for a stream.
struct Reader {
  explicit Reader(CURL* e, const LineSink* lines = nullptr) : easy(e), on_line(lines) {}

  CURL* easy;
  const LineSink* on_line;            // null: collect the whole body
  // -1 until the first piece of body arrives; the choice between splitting lines and collecting
  // the body is made from it.
  long status = -1;                   // read at the first piece of body
  std::string body;                   // whole body, or the error reply of a stream
  std::string partial;                // a stream's line not yet ended
  std::exception_ptr thrown;

  // Only a 2xx reply is split into lines; a stream's error reply is collected whole so perform can
  // put it in HTTPStatusError.
  bool streaming() const { return on_line && status >= 200 && status < 300; }

  void feed(const char* data, std::size_t n) {
    if (status < 0) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (!streaming()) {
      if (body.size() + n > KeepAliveHTTPS::kMaxReply)
        throw Failure("too_large", "the reply is larger than the transport accepts");
      body.append(data, n);
      return;
    }
    // The limit is checked against the whole piece before it is split, so it bounds the pending
    // line plus everything that arrived with it.
    if (partial.size() + n > KeepAliveHTTPS::kMaxReply)
      throw Failure("too_large", "a line of the reply is longer than the transport accepts");
    std::string_view rest(data, n);
    while (!rest.empty()) {
      const std::size_t nl = rest.find('\n');
      if (nl == std::string_view::npos) {
        partial.append(rest);
        return;
      }
      // With nothing pending, the line is handed straight out of libcurl's buffer; otherwise the
      // pending part and this piece are joined first.
      if (partial.empty()) {
        (*on_line)(rest.substr(0, nl + 1));
      } else {
        partial.append(rest.substr(0, nl + 1));
        // partial is emptied before on_line runs, so the next line starts clean.
        std::string line = std::move(partial);
        partial.clear();
        (*on_line)(line);
      }
      rest.remove_prefix(nl + 1);
    }
  }

  // libcurl's write callback; exceptions must not cross libcurl's C frames, so they are stored for
  // perform to rethrow, and returning a count other than n makes libcurl abort the transfer.
  static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
    auto* r = static_cast<Reader*>(self);
    const std::size_t n = size * count;
    try {
      r->feed(data, n);
    } catch (...) {
      r->thrown = std::current_exception();
      // For a zero-length piece 0 would equal n and mean success, so 1 is returned to still abort.
      return n == 0 ? 1 : 0;  // anything but n aborts the transfer
    }
    return n;
  }
};

}  // namespace

namespace {

// The options of a handle that stay for its life (set once, when it is made).
void fixed_options(CURL* e, char* error, const std::string& url, const std::string& ca_file) {
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error);
  // Keeps libcurl from using signals for its time-outs, which matters when calls run on several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https,http");
  // Redirects are not followed, so headers never reach a host other than url_.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // A proxy from the environment is used for the network only: a plain-http request to this
  // machine never leaves it.
  curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // With a ca_file, CAPATH is cleared so only that file's roots are trusted; verification stays on
  // either way.
  if (!ca_file.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  // The callback is set once; each transfer points CURLOPT_WRITEDATA at its own Reader.
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Reader::write);
}

// The same bound covers the whole transfer and the connect phase; 0, from an infinite time-out,
// means no limit for both.
void limit(CURL* e, long ms) {
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms);
}

}  // namespace

KeepAliveHTTPS::KeepAliveHTTPS(std::string url, double timeout, std::string ca_file)
    : url_(std::move(url)), timeout_(timeout), ca_file_(std::move(ca_file)) {
  global_init();
}

KeepAliveHTTPS::~KeepAliveHTTPS() = default;

// The lock is held only to pop an idle handle; building a new one happens outside it, so it does
// not block other callers.
std::unique_ptr<KeepAliveHTTPS::Handle> KeepAliveHTTPS::take() {
  {
    std::lock_guard<std::mutex> lock(idle_mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<Handle> h = std::move(idle_.back());
      idle_.pop_back();
      return h;
    }
  }
  auto h = std::make_unique<Handle>();
  fixed_options(h->easy, h->error, url_, ca_file_);
  return h;
}

void KeepAliveHTTPS::give_back(std::unique_ptr<Handle> h) noexcept {
  std::lock_guard<std::mutex> lock(idle_mutex_);
  // At most kMaxIdle (4) handles are kept; one returned while four wait is destroyed with its
  // connection.
  if (idle_.size() < kMaxIdle) idle_.push_back(std::move(h));
}

long KeepAliveHTTPS::connections_opened() const noexcept { return opened_.load(); }


std::string KeepAliveHTTPS::perform(std::string_view body, const Headers& headers,
                                    const LineSink* on_line, double timeout) {
  // The time-out and URL are checked before a handle is taken, so a refused request opens nothing.
  const long ms = timeout_ms(timeout);
  if (!secure_url(url_))
    throw Failure("insecure_url",
                  "refusing to send a request over plain http to a host that is not loopback");
  Slist list;
  for (const auto& [name, value] : headers) {
    if (name.empty() || !header_safe(name) || !header_safe(value))
      throw Failure("bad_header", "a request header is empty or holds a line break");
    // An empty value is sent as "Name;", libcurl's form for a header with no value; "Name:" alone
    // would remove the header.
    list.add(value.empty() ? name + ";" : name + ": " + value);
  }
  // An empty Expect header keeps libcurl from waiting for a 100-continue before sending a large
  // body.
  list.add("Expect:");

  std::unique_ptr<Handle> h = take();
  CURL* e = h->easy;
  h->error[0] = '\0';
  limit(e, ms);
  // NOBODY is reset so a handle never stays in the HEAD mode warm() uses.
  curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
  // The explicit size lets the body hold NUL bytes; body must stay alive until curl_easy_perform
  // returns.
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list.list);
  Reader reader(e, on_line);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &reader);

  const CURLcode code = curl_easy_perform(e);
  long connects = 0;
  // NUM_CONNECTS is 0 when the kept connection was reused and 1 when this transfer opened a new
  // one.
  curl_easy_getinfo(e, CURLINFO_NUM_CONNECTS, &connects);
  opened_ += connects;
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  const std::string error = h->error[0] ? std::string(h->error) : curl_easy_strerror(code);
  // These options point at this call's header list, body and reader, which die when perform
  // returns; they are cleared before another call can take the handle.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, nullptr);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, nullptr);
  // The handle goes back before any throw below, so an error reply still leaves its connection for
  // reuse.
  give_back(std::move(h));

  // A callback's exception comes first: it is what aborted the transfer, and code then only
  // reports the aborted write.
  if (reader.thrown) std::rethrow_exception(reader.thrown);
  if (code == CURLE_OPERATION_TIMEDOUT) throw TimeoutError(error);
  // An error reply; a connection that broke after its status still reports the status.
  if (status != 0 && (status < 200 || status >= 300))
    throw HTTPStatusError(status, std::move(reader.body));
  if (code != CURLE_OK) throw Failure(kind_of(code), error);
  if (status == 0) throw Failure("network", "the server sent no HTTP status");
  // Reached only after a 2xx with no error, so a last line without "\n" is handed over only when
  // the reply ended normally.
  if (on_line && !reader.partial.empty()) (*on_line)(reader.partial);
  return std::move(reader.body);
}

std::string KeepAliveHTTPS::post(std::string_view body, const Headers& headers, double timeout) {
  return perform(body, headers, nullptr, timeout);
}

void KeepAliveHTTPS::post_stream(std::string_view body, const Headers& headers,
                                 const LineSink& on_line, double timeout) {
  perform(body, headers, &on_line, timeout);
}

void KeepAliveHTTPS::warm() noexcept {
  try {
    // Unlike perform, an insecure URL or a spent time-out just returns, and the catch swallows any
    // exception.
    if (!secure_url(url_)) return;
    const long ms = timeout_ms(timeout_);
    std::unique_ptr<Handle> h = take();
    CURL* e = h->easy;
    limit(e, ms);
    // No headers are set, so no key goes out with the HEAD request.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    Reader reader(e);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &reader);
    // The result is ignored: whatever the status, the connection stays open if the server keeps it
    // alive.
    curl_easy_perform(e);
    long connects = 0;
    curl_easy_getinfo(e, CURLINFO_NUM_CONNECTS, &connects);
    opened_ += connects;
    // HEAD mode is turned off before the handle rejoins the pool; on an exception the handle is
    // destroyed, not returned.
    curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, nullptr);
    give_back(std::move(h));
  } catch (...) {
  }
}

}  // namespace vx::net
