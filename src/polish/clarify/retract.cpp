// Retractions: "甲。乙，刚才那句不算，丙" -- the sentence just said is taken back.
#include "core/text.hpp"
#include "polish/clarify/clarify.hpp"
#include "polish/clarify/tables.hpp"

namespace vx::clarify {

std::optional<u32> apply_retract(u32v text) {
  const Tables& t = tables();
  std::optional<vx::re::Match> m = t.retract.search(text);
  if (!m) return std::nullopt;
  const u32v body = vx::text::rstrip(vx::text::rstrip(text.substr(0, m->start())), U"，,");
  u32v keep;
  if (!body.empty()) {
    // The last sentence end ahead of the body's own last character.
    const u32v search = body.substr(0, body.size() - 1);
    std::size_t cut_at = 0;
    t.sentence_end.each(search, [&](const vx::re::Match& e) { cut_at = e.end(); });
    keep = body.substr(0, cut_at);
  }
  u32 out(vx::text::rstrip(keep));
  out += vx::text::lstrip(text.substr(m->end()));
  return u32(vx::text::strip(out));
}

}  // namespace vx::clarify
