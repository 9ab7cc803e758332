// Aligning two texts as difflib does (see align.hpp).
#include "polish/refiner/align.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>

namespace vx::refiner {
namespace {

using vx::seqmatch::Match;
constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();

// The characters of a and b as small ids (a character absent from b: kAbsent), and each id's
// positions in b, ascending.
struct Interned {
  std::vector<std::uint32_t> a, b;
  std::vector<std::vector<std::uint32_t>> where;  // where[id]: positions in b

  Interned(std::u32string_view ta, std::u32string_view tb) : a(ta.size()), b(tb.size()) {
    std::unordered_map<char32_t, std::uint32_t> ids;
    for (std::size_t j = 0; j < tb.size(); ++j) {
      auto [it, fresh] = ids.try_emplace(tb[j], static_cast<std::uint32_t>(where.size()));
      if (fresh) where.emplace_back();
      b[j] = it->second;
      where[it->second].push_back(static_cast<std::uint32_t>(j));
    }
    for (std::size_t i = 0; i < ta.size(); ++i) {
      auto it = ids.find(ta[i]);
      a[i] = it == ids.end() ? kAbsent : it->second;
    }
  }

  // Whether the pairs (i, j), a[i] == b[j], in the ranges number more than `limit`.
  bool pairs_exceed(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi,
                    std::size_t limit) const {
    std::size_t pairs = 0;
    for (std::size_t i = alo; i < ahi; ++i) {
      if (a[i] == kAbsent) continue;
      const auto& at = where[a[i]];
      pairs += static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), bhi) -
                                        std::lower_bound(at.begin(), at.end(), blo));
      if (pairs > limit) return true;
    }
    return false;
  }
};

// The suffix automaton of one range of b: every substring of it is read by a path from the
// root, and each state knows where its strings first end in the range.
class SuffixAutomaton {
 public:
  SuffixAutomaton(const std::vector<std::uint32_t>& b, std::size_t blo, std::size_t bhi) {
    states_.reserve(2 * (bhi - blo) + 1);
    states_.push_back({0, -1, 0, {}});
    for (std::size_t j = blo; j < bhi; ++j) extend(b[j], static_cast<std::uint32_t>(j - blo));
  }

  // The longest block a[i:i+k] == b[j:j+k] within a[alo:ahi] and the range, earliest in a and
  // then in b; {alo, blo, 0} when there is none.
  Match longest(const std::vector<std::uint32_t>& a, std::size_t alo, std::size_t ahi,
                std::size_t blo) const {
    Match best{alo, blo, 0};
    int v = 0;
    std::size_t len = 0;  // the longest suffix of a[alo:i+1] found in the range
    for (std::size_t i = alo; i < ahi; ++i) {
      const std::uint32_t c = a[i];
      if (c == kAbsent) {  // no block runs through a character b lacks
        v = 0;
        len = 0;
        continue;
      }
      int to = go(v, c);
      while (to < 0 && v != 0) {
        v = states_[v].link;
        len = states_[v].len;
        to = go(v, c);
      }
      if (to < 0) {
        v = 0;
        len = 0;
        continue;
      }
      v = to;
      ++len;
      // The first end in a of a longer block: the earliest start in a for its length; its
      // string first ends in b at `first`, the earliest start in b.
      if (len > best.size) best = {i + 1 - len, blo + states_[v].first + 1 - len, len};
    }
    return best;
  }

 private:
  struct State {
    std::size_t len;
    int link;
    std::uint32_t first;  // the end, in the range, of the first occurrence of its strings
    std::vector<std::pair<std::uint32_t, int>> next;  // sorted by character id
  };

  int go(int s, std::uint32_t c) const {
    const auto& n = states_[s].next;
    auto it = std::lower_bound(n.begin(), n.end(), c,
                               [](const std::pair<std::uint32_t, int>& e, std::uint32_t x) {
                                 return e.first < x;
                               });
    return it != n.end() && it->first == c ? it->second : -1;
  }

  void set(int s, std::uint32_t c, int to) {
    auto& n = states_[s].next;
    auto it = std::lower_bound(n.begin(), n.end(), c,
                               [](const std::pair<std::uint32_t, int>& e, std::uint32_t x) {
                                 return e.first < x;
                               });
    if (it != n.end() && it->first == c)
      it->second = to;
    else
      n.insert(it, {c, to});
  }

  void extend(std::uint32_t c, std::uint32_t pos) {
    const int cur = static_cast<int>(states_.size());
    states_.push_back({states_[last_].len + 1, -1, pos, {}});
    int p = last_;
    while (p != -1 && go(p, c) < 0) {
      set(p, c, cur);
      p = states_[p].link;
    }
    if (p == -1) {
      states_[cur].link = 0;
    } else {
      const int q = go(p, c);
      if (states_[p].len + 1 == states_[q].len) {
        states_[cur].link = q;
      } else {
        const int clone = static_cast<int>(states_.size());
        State copy{states_[p].len + 1, states_[q].link, states_[q].first, states_[q].next};
        states_.push_back(std::move(copy));
        while (p != -1 && go(p, c) == q) {
          set(p, c, clone);
          p = states_[p].link;
        }
        states_[q].link = clone;
        states_[cur].link = clone;
      }
    }
    last_ = cur;
  }

  std::vector<State> states_;
  int last_ = 0;
};

}  // namespace

std::vector<Match> matching_blocks(std::u32string_view a, std::u32string_view b,
                                   bool automaton_only) {
  const Interned ids(a, b);
  vx::seqmatch::SequenceMatcher<char32_t> plain{std::span<const char32_t>(a.data(), a.size()),
                                                std::span<const char32_t>(b.data(), b.size())};
  auto longest = [&](std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
    if (alo >= ahi || blo >= bhi) return Match{alo, blo, 0};
    // Few pairs: difflib's own walk is cheapest. Many: the automaton, linear in the ranges.
    const std::size_t limit = 8 * (ahi - alo + bhi - blo) + 256;
    if (!automaton_only && !ids.pairs_exceed(alo, ahi, blo, bhi, limit))
      return plain.find_longest_match(alo, ahi, blo, bhi);
    return SuffixAutomaton(ids.b, blo, bhi).longest(ids.a, alo, ahi, blo);
  };

  // difflib's get_matching_blocks, with that search.
  std::vector<std::size_t> queue;
  return vx::seqmatch::blocks_by(a.size(), b.size(), longest, queue);
}

}  // namespace vx::refiner
