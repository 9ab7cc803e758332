// The module's one table: the sealed alias-tail pattern, compiled once.
#include <atomic>
#include <mutex>

#include "outside/assets/assets.hpp"
#include "polish/soundalike/soundalike.hpp"
#include "sealed/soundalike.hpp"

namespace vx::soundalike {
namespace {
std::once_flag g_once;
std::atomic<const Tables*> g_tables{nullptr};
}  // namespace

const Tables& install(const u32& alias_tail_source) {
  // When the Regex constructor throws, call_once leaves the flag unset and stores nothing, so a
  // later call may try again.
  std::call_once(g_once, [&] { g_tables.store(new Tables{vx::re::Regex(alias_tail_source)}); });
  return *g_tables.load();
}

const Tables& tables() {
  // Fast path once installed; the acquire load pairs with the store in install.
  if (const Tables* t = g_tables.load(std::memory_order_acquire)) return *t;
  namespace sealed = vx::sealed::soundalike;
  // If another thread installs first, call_once ignores this text and returns the tables already
  // stored.
  return install(vx::assets::open_sealed(sealed::entry(sealed::Id::kAliasTail)));
}

u32 without_alias_tail(u32v line) { return tables().alias_tail.sub(U"", line); }

}  // namespace vx::soundalike
