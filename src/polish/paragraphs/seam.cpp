// The seam of two separately polished parts: does the next part open a new paragraph?
#include "polish/paragraphs/paragraphs.hpp"

namespace vx::paragraphs {

bool new_paragraph_at_cut(u32v before, u32v after, double remaining, double total) {
  const std::vector<u32v> current = sentences(before);
  const std::vector<u32v> upcoming = sentences(after);
  // A side without a sentence keeps the parts apart, whatever the lengths.
  if (current.empty() || upcoming.empty()) return true;
  if (before.size() < static_cast<std::size_t>(MIN_PARAGRAPH) || remaining < MIN_TAIL)
    return false;
  return break_probability(static_cast<double>(before.size()),
                           static_cast<std::int64_t>(current.size()), upcoming.front(),
                           remaining, total) > THRESHOLD;
}

}  // namespace vx::paragraphs
