// Paragraph count by length: a longer text laid out afresh in three to five paragraphs, at the
// best-scored sentence boundaries that keep every paragraph long enough.
#include <algorithm>
#include <cmath>

#include "core/text.hpp"
#include "polish/paragraphs/blocks.hpp"

namespace vx::paragraphs {
namespace {

struct Candidate {
  double p;
  std::size_t index;
};

}  // namespace

bool after_question(u32v sentence) {
  u32v s = vx::text::rstrip(sentence);
  s = vx::text::rstrip(s, U"”’」』）)");
  return !s.empty() && (s.back() == U'？' || s.back() == U'?');
}

u32 by_length(u32v text, std::int64_t start) {
  const std::vector<u32v> blocks = filled_blocks(text);
  if (any_list_line(blocks)) return u32(text);
  for (u32v block : blocks)
    if (block.find(U'\n') != u32v::npos) return u32(text);
  const u32 flat = flatten(blocks);
  const std::size_t total_chars = vx::text::content_count(flat);
  if (static_cast<std::int64_t>(total_chars) < start) return u32(text);

  std::size_t want = 0;
  for (const ParagraphCount& row : PARAGRAPHS_BY_LENGTH)
    if (static_cast<double>(total_chars) < row.bound) {
      want = static_cast<std::size_t>(row.count);
      break;
    }

  const std::vector<u32v> parts = sentences(flat);
  // prefix[i]: the code points of sentences 0 to i - 1.
  std::vector<std::size_t> prefix(parts.size() + 1, 0);
  for (std::size_t i = 0; i < parts.size(); ++i) prefix[i + 1] = prefix[i] + parts[i].size();
  const std::size_t total = prefix.back();
  const auto min_paragraph = static_cast<std::size_t>(MIN_PARAGRAPH);

  std::vector<Candidate> candidates;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::size_t used = prefix[i];
    if (used < min_paragraph || total - used < static_cast<std::size_t>(MIN_TAIL)) continue;
    // Every candidate is scored as the only break of the text.
    double p = break_probability(static_cast<double>(used), static_cast<std::int64_t>(i),
                                 parts[i], static_cast<double>(total - used),
                                 static_cast<double>(total));
    if (after_question(parts[i - 1]))
      p = 1.0 / (1.0 + std::exp(-(std::log(p / (1.0 - p)) + QUESTION_BONUS)));
    candidates.push_back({p, i});
  }
  // Highest probability first; of equal probabilities the later boundary first.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.p > b.p || (a.p == b.p && a.index > b.index);
  });

  std::vector<std::size_t> cuts;  // kept in ascending order
  for (const Candidate& c : candidates) {
    if (cuts.size() + 1 >= want) break;
    std::vector<std::size_t> trial = cuts;
    trial.insert(std::upper_bound(trial.begin(), trial.end(), c.index), c.index);
    std::size_t edge = 0;
    bool fits = true;
    for (std::size_t t : trial) {
      fits = fits && prefix[t] - edge >= min_paragraph;
      edge = prefix[t];
    }
    if (fits && total - edge >= min_paragraph) cuts = std::move(trial);
  }
  if (cuts.empty()) return u32(text);

  return assemble(parts, cuts);
}

}  // namespace vx::paragraphs
