// Sentence breaks from the transcript: "，" back to the transcript's own sentence mark.
#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>

#include "core/text.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {
namespace {

// The matching blocks of a Ratcliff/Obershelp sequence matcher with no junk (Python's
// difflib.SequenceMatcher(None, a, b, autojunk=False).get_matching_blocks(), its closing
// empty block left out): the same longest-run choice, so the same characters are paired.
class Matcher {
 public:
  Matcher(const u32& a, const u32& b) : a_(a), b_(b), j2len_(b.size() + 1, 0), next_(b.size() + 1, 0) {
    for (std::size_t j = 0; j < b.size(); ++j) b2j_[b[j]].push_back(j);
  }

  // (i, j, size) triples, sorted.
  std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> blocks() {
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> out;
    std::vector<std::array<std::size_t, 4>> queue{{0, a_.size(), 0, b_.size()}};
    while (!queue.empty()) {
      auto [alo, ahi, blo, bhi] = queue.back();
      queue.pop_back();
      auto [i, j, k] = longest(alo, ahi, blo, bhi);
      if (k == 0) continue;
      out.emplace_back(i, j, k);
      if (alo < i && blo < j) queue.push_back({alo, i, blo, j});
      if (i + k < ahi && j + k < bhi) queue.push_back({i + k, ahi, j + k, bhi});
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  // find_longest_match without junk: the longest run, the earliest in a, then in b.
  std::tuple<std::size_t, std::size_t, std::size_t> longest(std::size_t alo, std::size_t ahi,
                                                            std::size_t blo, std::size_t bhi) {
    std::size_t besti = alo, bestj = blo, bestsize = 0;
    // j2len_[j + 1] holds the length of the run ending at (i - 1, j); touched_ lists the
    // entries set for the previous row so they can be cleared without a full sweep.
    std::vector<std::size_t> touched, next_touched;
    for (std::size_t i = alo; i < ahi; ++i) {
      next_touched.clear();
      auto it = b2j_.find(a_[i]);
      if (it != b2j_.end()) {
        for (std::size_t j : it->second) {
          if (j < blo) continue;
          if (j >= bhi) break;
          std::size_t k = j2len_[j] + 1;  // run ending at (i - 1, j - 1), plus this pair
          next_[j + 1] = k;
          next_touched.push_back(j + 1);
          if (k > bestsize) {
            besti = i + 1 - k;
            bestj = j + 1 - k;
            bestsize = k;
          }
        }
      }
      for (std::size_t x : touched) j2len_[x] = 0;
      for (std::size_t x : next_touched) {
        j2len_[x] = next_[x];
        next_[x] = 0;
      }
      std::swap(touched, next_touched);
    }
    for (std::size_t x : touched) j2len_[x] = 0;
    return {besti, bestj, bestsize};
  }

  const u32& a_;
  const u32& b_;
  std::unordered_map<char32_t, std::vector<std::size_t>> b2j_;
  std::vector<std::size_t> j2len_, next_;
};

}  // namespace

u32 restore_sentence_breaks(u32v text, u32v raw) {
  const Tables& t = tables();
  if (vx::text::content_count(text) < static_cast<std::size_t>(CHAT_LONG_CHARS)) return u32(text);
  const std::size_t text_breaks = t.brk.count(text), raw_breaks = t.brk.count(raw);
  if (text_breaks + 1 >= raw_breaks) return u32(text);

  std::vector<std::size_t> raw_at, out_at;
  u32 raw_content, out_content;
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (vx::text::is_content(raw[i])) raw_at.push_back(i), raw_content.push_back(raw[i]);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (vx::text::is_content(text[i])) out_at.push_back(i), out_content.push_back(text[i]);

  constexpr std::size_t kUnpaired = static_cast<std::size_t>(-1);
  std::vector<std::size_t> mapped(raw_at.size(), kUnpaired);
  for (auto [a, b, size] : Matcher(raw_content, out_content).blocks())
    for (std::size_t k = 0; k < size; ++k) mapped[a + k] = b + k;

  u32 chars(text);
  t.brk.each(raw, [&](const re::Match& m) {
    const std::size_t p = m.start();
    // The last content character of the transcript before the mark.
    auto it = std::lower_bound(raw_at.begin(), raw_at.end(), p);
    if (it == raw_at.begin()) return;
    const std::size_t index = static_cast<std::size_t>(it - raw_at.begin()) - 1;
    if (mapped[index] == kUnpaired) return;
    const std::size_t q = out_at[mapped[index]] + 1;
    if (q < chars.size() && chars[q] == U'，') chars[q] = raw[p];
  });
  return chars;
}

}  // namespace vx::refiner
