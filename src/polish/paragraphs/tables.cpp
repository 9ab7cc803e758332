// Building the paragraphs module's tables, once.
#include "polish/paragraphs/tables.hpp"

#include <atomic>
#include <mutex>

#include "outside/assets/assets.hpp"
#include "sealed/paragraphs.hpp"

namespace vx::paragraphs {

Tables::Tables(const u32& top_priority_source)
    : list_line(LIST_LINE_PATTERN),
      numbered(NUMBERED_PATTERN),
      top_priority(top_priority_source),
      separator(U"\\n\\s*\\n") {}

namespace {
std::once_flag g_once;
std::atomic<const Tables*> g_tables{nullptr};
}  // namespace

const Tables& install(const u32& top_priority_source) {
  std::call_once(g_once, [&] { g_tables.store(new Tables(top_priority_source)); });
  return *g_tables.load();
}

const Tables& tables() {
  if (const Tables* t = g_tables.load(std::memory_order_acquire)) return *t;
  std::call_once(g_once, [] {
    namespace sealed = vx::sealed::paragraphs;
    u32 source = vx::assets::open_sealed(sealed::entry(sealed::Id::kTopPriority));
    g_tables.store(new Tables(source));
  });
  return *g_tables.load();
}

const vx::re::Regex& list_line() { return tables().list_line; }

bool is_list_line(u32v line) { return tables().list_line.match(line).has_value(); }

}  // namespace vx::paragraphs
