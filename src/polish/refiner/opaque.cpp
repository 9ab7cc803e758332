// Opaque spans: code, links, e-mail addresses and paths, which no text rule changes.
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {
namespace {

// A character of an e-mail address's local part.
bool local_part(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
         c == U'.' || c == U'_' || c == U'%' || c == U'+' || c == U'-';
}

}  // namespace

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::vector<Span> opaque_spans(u32v text) {
  const Tables& t = tables();
  std::vector<Span> spans;
  std::size_t pos = 0;
  for (;;) {
    // The guarded scan gives the spans of the plain scan, except where a span ends inside a
    // run of address characters (a link's host followed by "+"): there the plain scan would
    // try an address from that very offset, which the guard refuses. Stop there and try every
    // alternative unguarded, anchored at that offset, then scan on.
    std::size_t resume = kNone;
    t.opaque.each(
        text,
        [&](const re::Match& m) {
          spans.emplace_back(m.start(), m.end());
          const std::size_t end = m.end();
          if (end < text.size() && local_part(text[end - 1]) && local_part(text[end])) {
            resume = end;
            return false;
          }
          return true;
        },
        pos);
    if (resume == kNone) return spans;
    pos = resume;
    if (auto m = t.opaque_at.match(text, pos); m && m->end() > m->start()) {
      spans.emplace_back(m->start(), m->end());
      pos = m->end();
    }
  }
}

}  // namespace vx::refiner
