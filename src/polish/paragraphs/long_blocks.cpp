// Splitting long blocks: an overlong one-line paragraph is cut at the breaks the model picks;
// every block comes back with exactly one blank line between it and the next.
#include "core/text.hpp"
#include "polish/paragraphs/blocks.hpp"
#include "polish/paragraphs/tables.hpp"

namespace vx::paragraphs {
namespace {

// The block cut into paragraphs, or nullopt when it stays as it is.
std::optional<u32> cut_block(u32v block, std::int64_t limit) {
  if (block.find(U'\n') != u32v::npos) return std::nullopt;
  if (tables().list_line.match(block)) return std::nullopt;
  if (static_cast<std::int64_t>(vx::text::content_count(block)) <= limit) return std::nullopt;
  const std::vector<u32v> parts = sentences(block);
  if (parts.size() < 2) return std::nullopt;
  const std::vector<std::size_t> cuts = boundaries(parts);
  if (cuts.empty()) return std::nullopt;
  u32 current;
  std::vector<u32> out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (next < cuts.size() && cuts[next] == i) {
      ++next;
      if (!current.empty()) {
        out.emplace_back(vx::text::strip(current));
        current.clear();
      }
    }
    current += parts[i];
  }
  out.emplace_back(vx::text::strip(current));
  std::vector<u32> kept;
  for (u32& p : out)
    if (!p.empty()) kept.push_back(std::move(p));
  return vx::text::join(U"\n\n", kept);
}

}  // namespace

u32 split_long_blocks(u32v text, std::int64_t limit) {
  std::vector<u32> out;
  for (u32v block : split_blocks(vx::text::strip(text))) {
    if (std::optional<u32> cut = cut_block(block, limit))
      out.push_back(std::move(*cut));
    else
      out.emplace_back(block);
  }
  return vx::text::join(U"\n\n", out);
}

}  // namespace vx::paragraphs
