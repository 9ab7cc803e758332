// Blocks of a text and the joins between them.
#include "polish/paragraphs/blocks.hpp"

#include "polish/paragraphs/tables.hpp"

namespace vx::paragraphs {

// The views point into `stripped`, which must outlive the returned vector.
std::vector<u32v> split_blocks(u32v stripped) {
  std::vector<u32v> out;
  for (const auto& piece : tables().separator.split_views(stripped)) out.push_back(*piece);
  return out;
}

// Stripping first means leading or trailing blank lines yield no empty edge pieces.
std::vector<u32v> filled_blocks(u32v text) {
  std::vector<u32v> out;
  for (u32v piece : split_blocks(vx::text::strip(text)))
    if (!vx::text::strip(piece).empty()) out.push_back(piece);
  return out;
}

u32 flatten(const std::vector<u32v>& blocks) {
  u32 flat;
  for (u32v block : blocks) append_flat(flat, vx::text::strip(block));
  return flat;
}

// match is anchored at each line's start, so list marks later in a line do not count.
bool any_list_line(const std::vector<u32v>& blocks) {
  const Regex& list = tables().list_line;
  for (u32v block : blocks)
    for (u32v line : vx::text::lines(block))
      if (list.match(line)) return true;
  return false;
}

void append_flat(u32& out, u32v piece) {
  // Example: "ok" then "Yes" gives "ok Yes", while "你好" then "Yes" gives "你好Yes".
  if (!out.empty() && !piece.empty() && latin_seam(out.back(), piece.front())) out += U' ';
  out += piece;
}

}  // namespace vx::paragraphs
