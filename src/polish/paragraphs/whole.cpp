// Paragraphs for a whole text: every break in one greedy pass (boundaries), the one best break
// of a short text (two_paragraphs), and paragraphize, which picks between them.
#include "core/text.hpp"
#include "polish/paragraphs/blocks.hpp"

namespace vx::paragraphs {
namespace {

std::size_t total_length(std::span<const u32v> parts) {
  std::size_t total = 0;
  for (u32v p : parts) total += p.size();
  return total;
}

u32 concat(std::span<const u32v> parts) {
  u32 out;
  for (u32v p : parts) out += p;
  return out;
}

}  // namespace

u32 assemble(std::span<const u32v> parts, std::span<const std::size_t> cuts) {
  u32 out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (next < cuts.size() && cuts[next] == i) {
      ++next;
      out += U"\n\n";
      out += vx::text::lstrip(parts[i]);
    } else {
      out += parts[i];
    }
  }
  return u32(vx::text::strip(out));
}

std::vector<std::size_t> boundaries(std::span<const u32v> parts) {
  const std::size_t total = total_length(parts);
  std::size_t length = 0, count = 0, used = 0;
  std::vector<std::size_t> out;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const u32v part = parts[index];
    // The model is asked only once the paragraph and the tail are long enough.
    if (index > 0 && length >= MIN_PARAGRAPH && total - used >= MIN_TAIL &&
        break_probability(static_cast<double>(length), static_cast<std::int64_t>(count), part,
                          static_cast<double>(total - used), static_cast<double>(total)) >
            THRESHOLD) {
      out.push_back(index);
      length = 0;
      count = 0;
    }
    length += part.size();
    count += 1;
    used += part.size();
  }
  return out;
}

std::optional<u32> two_paragraphs(std::span<const u32v> parts) {
  const std::size_t total = total_length(parts);
  double best = -1.0;
  std::optional<std::size_t> cut;
  std::size_t used = 0;
  for (std::size_t index = 1; index < parts.size(); ++index) {
    used += parts[index - 1].size();
    if (used < SHORT_MIN_SIDE || total - used < SHORT_MIN_SIDE) continue;
    const double chance =
        break_probability(static_cast<double>(used), static_cast<std::int64_t>(index),
                          parts[index], static_cast<double>(total - used),
                          static_cast<double>(total));
    if (chance > best) {  // strictly: of equal maxima the earliest seam wins
      best = chance;
      cut = index;
    }
  }
  if (!cut) return std::nullopt;
  u32 out(vx::text::strip(concat(parts.first(*cut))));
  out += U"\n\n";
  out += vx::text::strip(concat(parts.subspan(*cut)));
  return out;
}

u32 paragraphize(u32v text, std::int64_t min_total) {
  if (text.find(U'\n') != u32v::npos) return u32(text);
  const std::vector<u32v> parts = sentences(text);
  if (parts.size() < 2) return u32(text);
  if (static_cast<std::int64_t>(text.size()) < min_total) {
    // A short text gets one break at most, and only with enough sentences and content.
    if (parts.size() >= static_cast<std::size_t>(SHORT_MIN_SENTENCES) &&
        vx::text::content_count(text) >= static_cast<std::size_t>(SHORT_MIN_CHARS)) {
      if (std::optional<u32> two = two_paragraphs(parts)) return *two;
    }
    return u32(text);
  }
  const std::vector<std::size_t> cuts = boundaries(parts);
  if (cuts.empty()) return u32(text);
  return assemble(parts, cuts);
}

}  // namespace vx::paragraphs
