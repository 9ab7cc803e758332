// Building the paragraphs module's tables, once.
#include "polish/paragraphs/tables.hpp"

#include "core/load_once.hpp"
#include "outside/assets/assets.hpp"
#include "sealed/paragraphs.hpp"

namespace vx::paragraphs {

// A pattern that does not compile throws from this constructor, and no Tables is stored.
Tables::Tables(const u32& top_priority_source)
    : list_line(LIST_LINE_PATTERN),
      numbered(NUMBERED_PATTERN),
      top_priority(top_priority_source),
      separator(U"\\n\\s*\\n") {}

namespace {
LoadOnce<Tables> g_tables;
}  // namespace

const Tables& install(const u32& top_priority_source) {
  // Building runs only when nothing exists yet. A second call, or a call after tables() has built
  // them, throws instead.
  return g_tables.install("voxtrel.polish.paragraphs", [&] { return Tables(top_priority_source); });
}

const Tables& tables() {
  return g_tables.get([] {
    namespace sealed = vx::sealed::paragraphs;
    // This fallback runs only when nothing was installed. It opens the sealed text directly in
    // C++.
    return Tables(vx::assets::open_sealed(sealed::entry(sealed::Id::kTopPriority)));
  });
}

const vx::re::Regex& list_line() { return tables().list_line; }

bool is_list_line(u32v line) { return tables().list_line.match(line).has_value(); }

}  // namespace vx::paragraphs
