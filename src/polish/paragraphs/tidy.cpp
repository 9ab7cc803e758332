// Merging short paragraphs: blank lines evened out, a short text made one paragraph, a paragraph
// too short to stand alone run together with its neighbours.
#include "core/text.hpp"
#include "polish/paragraphs/blocks.hpp"

namespace vx::paragraphs {
namespace {

// After these a joined block needs no "，": the sentence ends, and the pause marks, so a letter
// opener "王总，" is not followed by a second comma. A "." ends Latin sentences ("ok." + "Yes").
bool needs_no_comma(char32_t c) noexcept {
  return ENDS_SENTENCE.find(c) != u32v::npos || u32v(U"，,、；;.").find(c) != u32v::npos;
}

// `block` with its line feeds dropped; a line feed between Latin on both sides becomes a space.
void append_unbroken(u32& out, u32v block) {
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (block[i] != U'\n') {
      out += block[i];
      continue;
    }
    std::size_t next = i + 1;
    while (next < block.size() && block[next] == U'\n') ++next;
    if (!out.empty() && next < block.size() && latin_seam(out.back(), block[next])) out += U' ';
  }
}

std::size_t length_without_line_feeds(u32v s) {
  std::size_t n = 0;
  for (char32_t c : s) n += c != U'\n';
  return n;
}

}  // namespace

u32 joined(std::span<const u32v> blocks) {
  u32 out;
  for (u32v block : blocks) {
    u32 piece;
    append_unbroken(piece, block);
    if (!out.empty()) {
      const bool latin = !piece.empty() && latin_seam(out.back(), piece.front());
      if (!needs_no_comma(out.back()))
        out += latin ? U", " : U"，";
      else if (latin)
        out += U' ';
    }
    out += piece;
  }
  return out;
}

u32 tidy(u32v text) {
  if (text.find(U'\n') == u32v::npos) return u32(text);
  std::vector<u32v> blocks;
  for (u32v piece : split_blocks(vx::text::strip(text))) {
    u32v block = vx::text::strip(piece);
    if (!block.empty()) blocks.push_back(block);
  }
  if (any_list_line(blocks)) return u32(text);

  std::size_t sum = 0;
  for (u32v b : blocks) sum += length_without_line_feeds(b);
  if (sum < static_cast<std::size_t>(MIN_TOTAL)) return joined(blocks);

  const auto is_short = [](const u32& p) { return p.size() < static_cast<std::size_t>(MIN_PARAGRAPH); };
  std::vector<u32> merged;
  for (u32v block : blocks) {
    if (!merged.empty() && is_short(merged.back())) {
      const u32v pair[] = {merged.back(), block};
      merged.back() = joined(pair);
    } else {
      merged.emplace_back(block);
    }
  }
  if (merged.size() >= 2 && is_short(merged.back())) {
    const u32v pair[] = {merged[merged.size() - 2], merged.back()};
    u32 tail = joined(pair);
    merged.pop_back();
    merged.back() = std::move(tail);
  }
  return vx::text::join(U"\n\n", merged);
}

}  // namespace vx::paragraphs
