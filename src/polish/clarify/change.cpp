// Change of mind about a time or a day: "三点，不对，四点" keeps only the value meant.
#include "core/text.hpp"
#include "polish/clarify/clarify.hpp"
#include "polish/clarify/tables.hpp"

namespace vx::clarify {

// Time is tried first, so a word that fits both patterns counts as a time.
u32v kind(u32v word) {
  const Tables& t = tables();
  if (t.time_whole.fullmatch(word)) return U"time";
  if (t.day_whole.fullmatch(word)) return U"day";
  return U"";
}

std::optional<u32> apply_change_of_mind(u32v text) {
  const Change& p = tables().change;
  std::optional<u32> result;
  p.re.each(text, [&](const vx::re::Match& m) {
    const u32v x = m.group(p.x), y = m.group(p.y);
    // A value said again unchanged is not a change of mind, so the search goes on.
    if (x == y) return true;
    const u32v kx = kind(x);
    // Both values must be of the same non-empty kind, so a time corrected to a day is left alone.
    if (kx.empty() || kx != kind(y)) return true;
    const u32v rest = text.substr(m.end());
    u32 out(text.substr(0, m.start()));
    out += y;
    // A "，" is put back when what follows begins with something the subject pattern matches.
    if (tables().subject.match(rest)) out += U'，';
    out += vx::text::lstrip(rest);
    result = std::move(out);
    return false;
  });
  return result;
}

}  // namespace vx::clarify
