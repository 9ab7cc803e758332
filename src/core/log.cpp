/*
 * Keeps the process-wide sink in an atomic pointer that only the first install sets; each emit
 * loads it and, when one is set, passes the message on as UTF-8 or as code points.
 */
#include "core/log.hpp"

#include <atomic>

namespace vx::log {
namespace {
std::atomic<Sink> g_sink{nullptr};
}  // namespace

bool install_sink(Sink s) noexcept {
  Sink expected = nullptr;
  // Swapping only from null makes the first install final: a later call finds a sink already there
  // and returns false without replacing it.
  return g_sink.compare_exchange_strong(expected, s, std::memory_order_acq_rel);
}

Sink sink() noexcept { return g_sink.load(std::memory_order_acquire); }

void emit(std::string_view logger, Level level, std::string_view message) noexcept {
  if (Sink s = sink()) s(logger, level, Message{message, {}, false});
}

void emit(std::string_view logger, Level level, std::u32string_view message) noexcept {
  if (Sink s = sink()) s(logger, level, Message{{}, message, true});
}

}  // namespace vx::log
