// Opaque spans: code, links, e-mail addresses and paths, which no text rule changes.
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

std::vector<Span> opaque_spans(u32v text) {
  const Tables& t = tables();
  std::vector<Span> spans;
  std::size_t pos = 0;
  bool after_span = false;
  while (pos < text.size()) {
    std::optional<re::Match> m;
    // Right after a span the scan may resume inside a run of e-mail characters, where the
    // guarded form would refuse an address that starts here: try every alternative unguarded,
    // anchored at this one offset, first. Elsewhere the guarded search finds the same spans.
    if (after_span) m = t.opaque_at.match(text, pos);
    if (!m) m = t.opaque.search(text, pos);
    if (!m || m->end() == m->start()) break;
    spans.emplace_back(m->start(), m->end());
    pos = m->end();
    after_span = true;
  }
  return spans;
}

}  // namespace vx::refiner
