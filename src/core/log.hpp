// The logging bridge: C++ code logs to a named Python logger without knowing about Python.
//
//   vx::log::emit("voxtrel.polish.polisher", Level::warning, U"…");   // or a UTF-8 string_view
//
// Level values are Python logging's numeric levels (DEBUG 10, INFO 20, WARNING 30, ERROR 40);
// any other int is passed through as it is. The message is formatted by the caller; the bridge
// hands it to the process-wide sink, which the Python side installs once at module load (see
// py/log.hpp: it takes the GIL and calls logging.getLogger(logger).log(level, message) when
// that logger is enabled for the level). With no sink installed, messages are dropped, so the
// core can be used and tested without Python.
//
// Rule: never call emit while holding a C++ mutex. The sink takes the GIL and runs Python
// code (handlers, filters), which may call back into the library; holding a mutex across it
// invites a deadlock (this thread waits for the GIL while a Python thread holding the GIL
// waits for the mutex). Format the message under the lock, release it, then emit.
//
// Never log a secret (API keys, authorization headers).
//
// Thread-safety: emit may be called from any thread, with or without the GIL; it never throws
// (a failing Python handler is reported the way logging reports it). Cost without a sink: one
// atomic load.
#pragma once

#include <string>
#include <string_view>

namespace vx::log {

enum class Level : int { debug = 10, info = 20, warning = 30, error = 40 };

// A message as the caller wrote it: either UTF-8 or code points (exactly one is meaningful).
struct Message {
  std::string_view utf8;
  std::u32string_view text;
  bool is_text = false;
};

// The sink receives the logger's name (UTF-8), the level and the message; it must not throw.
using Sink = void (*)(std::string_view logger, Level level, const Message& message) noexcept;

// Installs `sink` if none is installed yet; returns true if this call installed it.
bool install_sink(Sink sink) noexcept;
// The installed sink, or nullptr.
Sink sink() noexcept;

void emit(std::string_view logger, Level level, std::string_view message) noexcept;
void emit(std::string_view logger, Level level, std::u32string_view message) noexcept;
// Overloads for literals, which would otherwise be ambiguous.
inline void emit(std::string_view logger, Level level, const char* message) noexcept {
  emit(logger, level, std::string_view(message));
}
inline void emit(std::string_view logger, Level level, const char32_t* message) noexcept {
  emit(logger, level, std::u32string_view(message));
}

}  // namespace vx::log
