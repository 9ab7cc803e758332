// Same-sound tests by toneless reading, and cutting a spoken span out of a transcript.
#include <algorithm>

#include "core/pinyin.hpp"
#include "core/text.hpp"
#include "polish/clarify/clarify.hpp"
#include "polish/clarify/sound.hpp"
#include "polish/clarify/tables.hpp"

namespace vx::clarify {

std::vector<u32> py(u32v text) { return vx::pinyin::lazy_pinyin(text); }

bool same_sound(u32v a, u32v b) {
  // Lengths are code points, so "西" and "xi" differ before any reading is made. Equal texts skip
  // the pinyin lookup.
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // the same text reads the same
  return py(a) == py(b);
}

std::optional<u32v> match_in(u32v word, u32v target) {
  const std::size_t n = target.size();
  if (word.size() < n) return std::nullopt;
  for (std::size_t i = 0; i + n <= word.size(); ++i) {
    u32v window = word.substr(i, n);
    if (same_sound(window, target)) return window;
  }
  return std::nullopt;
}

bool all_han(u32v s) noexcept {
  return std::all_of(s.begin(), s.end(), vx::text::is_content_han);
}

u32 replace_same_sound(u32v text, u32v target) {
  const std::size_t n = target.size();
  u32 out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    u32v window = text.substr(i, n);
    // A window equal to target advances one character only, while a replaced window advances n, so
    // replacements never overlap. When n is 0, the text is copied unchanged.
    if (n > 0 && window.size() == n && window != target && all_han(window) &&
        same_sound(window, target)) {
      out += target;
      i += n;
    } else {
      out += text[i];
      i += 1;
    }
  }
  return out;
}

// Only windows ending at or before end are read, rightmost start first. With text "尊敬的王敬", end 5
// and target "静", index 4 is found first, so 尊敬 at 1 is never reached.
std::optional<std::size_t> nearest_same_sound(u32v text, std::size_t end, u32v target,
                                              std::optional<u32v> also) {
  const std::size_t n = target.size();
  end = std::min(end, text.size());
  if (n == 0 || end < n) return std::nullopt;
  // Writing i-- > 0 counts down to 0 inclusive without wrapping the unsigned index.
  for (std::size_t i = end - n + 1; i-- > 0;) {
    u32v window = text.substr(i, n);
    if (!all_han(window)) continue;
    // A window equal to also counts even when its reading differs from target.
    if ((also && window == *also) || same_sound(window, target)) return i;
  }
  return std::nullopt;
}

namespace {

// A Python slice bound: negative counts from the end, then clamped to [0, size].
std::size_t bound(std::int64_t i, std::size_t size) {
  const auto n = static_cast<std::int64_t>(size);
  // For example, bound(-2, 5) gives 3 and bound(9, 5) clamps to 5.
  if (i < 0) i += n;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, n));
}

}  // namespace

u32 cut(u32v text, std::int64_t start_in, std::int64_t end_in) {
  const std::size_t start = bound(start_in, text.size()), end = bound(end_in, text.size());
  u32 before(vx::text::rstrip(text.substr(0, start)));
  u32v after = vx::text::lstrip(text.substr(end));
  u32v removed = start < end ? vx::text::rstrip(text.substr(start, end - start)) : u32v{};
  // A pause mark left facing a mark or the end is dropped, so "甲，" with nothing after it becomes
  // "甲".
  if (!before.empty() && in(PAUSE_MARKS, before.back()) &&
      (after.empty() || in(PUNCT, after.front()))) {
    before.pop_back();
    if (after.empty() && !removed.empty() && in(END_MARKS, removed.back()))
      before += removed.back();
  }
  // Two runs of text that meet are joined with "，": cut("甲 乙 丙", 2, 3) leaves "甲" and "丙", which
  // become "甲，丙".
  if (!before.empty() && !after.empty() && !in(PUNCT, before.back()) &&
      !in(PUNCT, after.front()))
    before += U'，';
  before += after;
  return before;
}

}  // namespace vx::clarify
