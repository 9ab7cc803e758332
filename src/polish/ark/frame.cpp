// The request frame: headers and the key test, the request options, the body, and the mapping
// of every failure to ArkError.
#include <cstdint>
#include <mutex>

#include "core/log.hpp"
#include "core/text.hpp"
#include "polish/ark/ark.hpp"
#include "polish/ark/sealed_ids.hpp"

namespace vx::ark {

namespace {

// Keeps the frame's process-wide state: the host reader, set and read atomically, and the
// User-Agent version, guarded by a mutex. It also builds headers and request bodies, and maps any
// std::exception leaving a request into ArkError. rethrow_mapped matches in a fixed order:
// ArkError, HTTP status, time-out, net::Failure, then whatever the installed host reader reports.
std::atomic<HostReader> g_host_reader{nullptr};

// The version sent in User-Agent; the binding keeps it in step with the module's __version__.
std::mutex g_version_mutex;
// A function-local static, so it exists before any set_version; it reads "0" until the binding
// sets it.
std::string& version_storage() {
  static std::string v = "0";
  return v;
}

// Returns a copy taken under the lock, so a concurrent set_version cannot change it mid-read.
std::string version() {
  std::lock_guard<std::mutex> lock(g_version_mutex);
  return version_storage();
}

// A %-style log format with two arguments (%s or %d), "%%" for a percent sign.
u32 format2(u32v fmt, u32v first, u32v second) {
  u32 out;
  int used = 0;
  // Example: "a %s b %d c %s %%" becomes "a <first> b <second> c %s %". After two substitutions a
  // further %s stays literal, and a trailing lone "%" or other specifiers like "%x" are copied as
  // they are.
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == U'%' && i + 1 < fmt.size()) {
      const char32_t c = fmt[i + 1];
      if (c == U'%') {
        out.push_back(U'%');
        ++i;
        continue;
      }
      if ((c == U's' || c == U'd') && used < 2) {
        out += used++ == 0 ? first : second;
        ++i;
        continue;
      }
    }
    out.push_back(fmt[i]);
  }
  return out;
}

// Widens byte by byte; here it is applied to status digits, checked error codes and failure kind
// names.
u32 ascii(std::string_view s) { return u32(s.begin(), s.end()); }

// The short error code of a JSON error body ({"error": {"code": "ModelNotOpen", ...}}), when it
// is an identifier of letters, digits, "_", "-" and "." of at most kMaxErrorCode characters and
// does not hold the key.
std::string error_code(std::string_view body, u32v key) {
  json::Value doc;
  try {
    doc = json::parse(body);
  } catch (const std::exception&) {
    return {};
  }
  if (!doc.is_object()) return {};
  auto err = doc.find("error");
  if (err == doc.end() || !err->is_object()) return {};
  auto code = err->find("code");
  if (code == err->end() || !code->is_string()) return {};
  const std::string& c = code->get_ref<const std::string&>();
  // An empty code or one longer than kMaxErrorCode appends nothing; an empty result means "no
  // code".
  if (c.empty() || c.size() > kMaxErrorCode) return {};
  for (char ch : c) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                    ch == '_' || ch == '-' || ch == '.';
    if (!ok) return {};
  }
  // Compared in UTF-32 against the key, so a code containing the key is dropped.
  if (!key.empty() && ascii(c).find(key) != u32::npos) return {};
  return c;
}

// The first 300 bytes of the body, with every byte of an occurrence of the key (starting in
// them) replaced by "*", decoded with replacement.
u32 logged_body(std::string_view body, u32v key) {
  // Occurrences are searched in the whole body, so a key starting before byte 300 but running past
  // it is still masked up to the cut. Stepping by one masks overlapping occurrences. Replacement
  // decoding absorbs a UTF-8 sequence split at byte 300.
  std::string cut(body.substr(0, 300));
  if (!key.empty()) {
    const std::string k = text::to_utf8(key);
    for (std::size_t at = body.find(k); at != std::string_view::npos && at < cut.size();
         at = body.find(k, at + 1)) {
      for (std::size_t i = at; i < at + k.size() && i < cut.size(); ++i) cut[i] = '*';
    }
  }
  return text::from_utf8(cut, text::Errors::replace);
}

}  // namespace

void install_host_reader(HostReader reader) noexcept { g_host_reader.store(reader); }

void Client::set_version(std::string v) {
  std::lock_guard<std::mutex> lock(g_version_mutex);
  version_storage() = std::move(v);
}

// Example: 404 with body {"error":{"code":"ModelNotOpen"}} logs the masked body and yields
// status_message(404) + " ModelNotOpen". A 5xx status is neither logged nor given a code.
ArkError status_error(long status, std::string_view body, u32v key) {
  if (status >= 400 && status < 500) {
    const u32 digits = ascii(std::to_string(status));
    vx::log::emit(LOGGER, vx::log::Level::warning,
                  format2(open(Id::kClientErrorLog), digits, logged_body(body, key)));
  }
  u32 message = status_message(status);
  if (status >= 400 && status < 500) {
    const std::string code = error_code(body, key);
    if (!code.empty()) {
      message.push_back(U' ');
      message.append(code.begin(), code.end());
    }
  }
  return ArkError(std::move(message), status, false);
}

// Carries no status and sets timed_out, the only error built that way.
ArkError timeout_error() { return ArkError(open(Id::kTimedOut) + U"timeout）", std::nullopt, true); }

ArkError other_error(std::string_view kind) {
  return ArkError(open(Id::kFailed) + ascii(kind) + U"）");
}

// Catch clauses are tried in order, so HTTPStatusError and TimeoutError are matched before the
// general net::Failure.
void rethrow_mapped(u32v key, bool callback_failed) {
  try {
    throw;
  } catch (const ArkError&) {
    throw;
  } catch (const net::HTTPStatusError& e) {
    throw status_error(e.status(), e.body(), key);
  } catch (const net::TimeoutError&) {
    throw timeout_error();
  } catch (const net::Failure& e) {
    throw other_error(e.kind());
  } catch (const std::exception& e) {
    const HostReader reader = g_host_reader.load();
    std::optional<HostError> host = reader ? reader(e) : std::nullopt;
    // With no reader installed, or one that does not recognise the error, the kind is "callback"
    // when the caller's callback raised it, else "internal".
    if (!host) throw other_error(callback_failed ? "callback" : "internal");
    switch (host->kind) {
      case HostError::Kind::pass:
        // Rethrows the host's own exception object unchanged.
        throw;
      case HostError::Kind::http_status:
        throw status_error(host->status, host->body, key);
      case HostError::Kind::timeout:
        throw timeout_error();
      case HostError::Kind::other:
        // callback_failed overrides the name the host reader gave.
        throw other_error(callback_failed ? std::string("callback") : host->name);
    }
    throw;
  }
}

// Case-sensitive: "Doubao-Seed-1" does not match.
bool wants_thinking(u32v model) noexcept {
  return model.find(U"doubao-seed") != u32v::npos || model.find(U"deepseek") != u32v::npos;
}

void tier(json::Value& payload, bool fast) {
  if (fast) payload["service_tier"] = "fast";
}

void route_by(json::Value& payload, u32v cache_key) {
  if (!cache_key.empty()) payload["prompt_cache_key"] = body_text(cache_key);
}

// Any code point from 0xD800 to 0xDFFF fails before encoding, e.g. U"a\xD800".
std::string body_text(u32v s) {
  for (char32_t c : s)
    if (c >= 0xD800 && c <= 0xDFFF)
      throw net::Failure("encode", "a text of the request holds a lone surrogate");
  return text::to_utf8(s);
}

// Only std::invalid_argument from json::dumps becomes "encode"; other exceptions propagate as they
// are.
std::string write_body(const json::Value& payload) {
  try {
    return json::dumps(payload);
  } catch (const std::invalid_argument& e) {
    throw net::Failure("encode", e.what());
  }
}

// Every key character must lie in '!'..'~' (no spaces or non-ASCII), which also makes the
// narrowing to std::string below lossless.
Headers Client::headers() const {
  if (api_key_.empty()) throw ArkError(open(Id::kEmptyKey));
  for (char32_t c : api_key_)
    if (c < U'!' || c > U'~') throw ArkError(open(Id::kBadKey));
  std::string key(api_key_.begin(), api_key_.end());
  return {{"Content-Type", "application/json"},
          {"Authorization", "Bearer " + key},
          {"User-Agent", "voxtrel/" + version()}};
}

// Passing the key lets status_error mask it in a logged 4xx body and keep it out of the appended
// code.
std::string Client::post(std::string_view body, const Headers& headers, double timeout) const {
  return guarded([&] { return chat_->post(body, headers, timeout); }, api_key_);
}

}  // namespace vx::ark
