// At most two paragraphs: a short text that arrives in three or more paragraphs is laid out
// again as two, at the one seam the break model rates best.
#include "core/text.hpp"
#include "polish/paragraphs/blocks.hpp"

namespace vx::paragraphs {

u32 at_most_two(u32v text, std::int64_t limit) {
  const std::vector<u32v> blocks = filled_blocks(text);
  if (blocks.size() < 3) return u32(text);
  if (any_list_line(blocks)) return u32(text);
  const u32 flat = flatten(blocks);
  if (static_cast<std::int64_t>(vx::text::content_count(flat)) >= limit) return u32(text);
  const std::vector<u32v> parts = sentences(flat);
  if (std::optional<u32> two = two_paragraphs(parts)) return std::move(*two);
  return u32(text);
}

}  // namespace vx::paragraphs
