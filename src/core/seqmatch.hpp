// Sequence matching with the results of Python's difflib.SequenceMatcher(None, a, b,
// autojunk=False), over any element type: code points (char32_t, from a std::u32string_view),
// tokens (std::u32string) or integers.
//
//   SequenceMatcher<T> m(a, b);        a, b: std::span<const T>; the matcher keeps views, so the
//                                      sequences must outlive it.
//   m.find_longest_match(alo, ahi, blo, bhi)
//        the longest block a[i:i+k] == b[j:j+k] with alo <= i, i+k <= ahi, blo <= j, j+k <= bhi.
//        Ties go as in difflib: of the longest blocks, the one starting earliest in a, and of
//        those, the one starting earliest in b. No match: {alo, blo, 0}. alo > ahi or blo > bhi
//        count as empty ranges (difflib's result). Bounds past a sequence give difflib's answer:
//        a clipped result where difflib gives one, std::out_of_range (difflib's IndexError)
//        where difflib reads past a sequence's end (see the definition for the exact rule).
//   m.matching_blocks()                difflib's get_matching_blocks(): the non-overlapping
//        blocks found by recursing on the longest match, sorted, adjacent blocks merged, then
//        the sentinel {len(a), len(b), 0}. Computed once and cached.
//   m.opcodes()                        difflib's get_opcodes(): replace/delete/insert/equal
//        spans (i1, i2, j1, j2) covering both sequences, in order.
//   m.ratio()                          2.0 * M / (len(a) + len(b)), M the matched elements;
//        1.0 when both are empty.
//   ratio(a, b), opcodes(a, b)         the same over two code-point strings, in one call.
//
// No element is junk: with autojunk off, difflib never treats a popular element as junk, and
// with no isjunk function no element is junk; so the extension of the best match over junk
// neighbours that difflib performs never changes anything here and is not done.
//
// Cost. Construction interns b's elements in a flat hash table (one hash per element of a and
// of b) and lays out every element's positions in b, ascending, in one array (b2j). A call of
// find_longest_match walks, for each i in [alo, ahi), the positions of a[i] inside [blo, bhi)
// (found by binary search): O((ahi - alo) * log + number of pairs i, j with a[i] == b[j] in the
// ranges) — difflib's own dynamic programming, but over two reused arrays instead of a dict
// per row, so a call allocates nothing. matching_blocks() makes one such call per block found
// plus one per empty gap; for two similar texts of n elements that is close to O(n * r), r the
// typical number of repeats of an element. Worst case (long runs of one element) is quadratic,
// exactly like difflib with autojunk off. Memory: O(len(a) + len(b)).
//
// Thread-safety: a matcher reuses scratch arrays, so one matcher must not be used by two
// threads at once; distinct matchers are independent. Sequences must hold fewer than 2^32 - 1
// elements (std::length_error otherwise).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vx::seqmatch {

// difflib's Match(a, b, size).
struct Match {
  std::size_t a = 0, b = 0, size = 0;
  friend bool operator==(const Match&, const Match&) = default;
};

enum class Tag : std::uint8_t { replace, delete_, insert, equal };
// "replace", "delete", "insert", "equal" — difflib's tag strings.
std::string_view tag_name(Tag t) noexcept;

// difflib's opcode tuple (tag, i1, i2, j1, j2).
struct Opcode {
  Tag tag;
  std::size_t i1, i2, j1, j2;
  friend bool operator==(const Opcode&, const Opcode&) = default;
};

// difflib's get_matching_blocks() for sequences of lengths la and lb, given its longest-match
// search `longest(alo, ahi, blo, bhi) -> Match`: recurse on the longest match, sort, merge
// adjacent blocks, append the sentinel {la, lb, 0}. `queue` is scratch (four entries per range).
template <class Longest>
std::vector<Match> blocks_by(std::size_t la, std::size_t lb, Longest&& longest,
                             std::vector<std::size_t>& queue) {
  std::vector<Match> found;
  queue.clear();
  queue.insert(queue.end(), {0, la, 0, lb});
  while (!queue.empty()) {
    const std::size_t bhi = queue.back(), blo = queue[queue.size() - 2],
                      ahi = queue[queue.size() - 3], alo = queue[queue.size() - 4];
    queue.resize(queue.size() - 4);
    const Match x = longest(alo, ahi, blo, bhi);
    if (x.size == 0) continue;
    found.push_back(x);
    if (alo < x.a && blo < x.b) queue.insert(queue.end(), {alo, x.a, blo, x.b});
    if (x.a + x.size < ahi && x.b + x.size < bhi)
      queue.insert(queue.end(), {x.a + x.size, ahi, x.b + x.size, bhi});
  }
  std::sort(found.begin(), found.end(), [](const Match& l, const Match& r) {
    return l.a != r.a ? l.a < r.a : l.b != r.b ? l.b < r.b : l.size < r.size;
  });
  std::vector<Match> blocks;
  Match cur{0, 0, 0};
  for (const Match& m : found) {
    if (cur.a + cur.size == m.a && cur.b + cur.size == m.b) {
      cur.size += m.size;
    } else {
      if (cur.size) blocks.push_back(cur);
      cur = m;
    }
  }
  if (cur.size) blocks.push_back(cur);
  blocks.push_back({la, lb, 0});
  return blocks;
}

template <class T, class Hash = std::hash<T>, class Eq = std::equal_to<T>>
class SequenceMatcher {
 public:
  SequenceMatcher(std::span<const T> a, std::span<const T> b) : a_(a), b_(b) {
    constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max() - 1;
    if (a.size() >= limit || b.size() >= limit)
      throw std::length_error("SequenceMatcher: a sequence of 2^32 - 1 elements or more");
    index();
  }
  SequenceMatcher(const SequenceMatcher&) = delete;
  SequenceMatcher& operator=(const SequenceMatcher&) = delete;

  std::span<const T> a() const noexcept { return a_; }
  std::span<const T> b() const noexcept { return b_; }

  Match find_longest_match(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi);
  Match find_longest_match() { return find_longest_match(0, a_.size(), 0, b_.size()); }
  const std::vector<Match>& matching_blocks();
  std::vector<Opcode> opcodes();
  double ratio();

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  struct Cell {
    std::uint32_t stamp;  // the row (generation) that wrote len
    std::uint32_t len;    // j2len: length of the match ending at this column in that row
  };

  void index();
  std::size_t slot_of(const T& x) const noexcept {
    // Fibonacci hashing spreads consecutive keys (code points) and weak std::hash values.
    const std::uint64_t h = static_cast<std::uint64_t>(Hash{}(x)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> shift_);
  }
  std::uint32_t lookup(const T& x) const noexcept {
    if (table_.empty()) return kNone;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t s = slot_of(x);; s = (s + 1) & mask) {
      const std::uint32_t first = table_[s];
      if (first == 0) return kNone;
      if (Eq{}(b_[first - 1], x)) return b_id_[first - 1];
    }
  }

  std::span<const T> a_, b_;
  std::vector<std::uint32_t> table_;  // open addressing: 0 empty, else 1 + first position in b
  unsigned shift_ = 64;
  std::vector<std::uint32_t> b_id_;  // element id of each b[j]
  std::vector<std::uint32_t> a_id_;  // element id of each a[i], kNone if absent from b
  std::vector<std::uint32_t> off_;   // b2j: positions of id k are pos_[off_[k] .. off_[k+1])
  std::vector<std::uint32_t> pos_;
  std::vector<Cell> cells_;          // column j + 1 holds j2len[j]; column 0 is never written
  std::uint32_t gen_ = 0;
  std::vector<Match> blocks_;
  bool have_blocks_ = false;
  std::vector<std::size_t> queue_;  // get_matching_blocks' work list, four entries per range
};

template <class T, class Hash, class Eq>
void SequenceMatcher<T, Hash, Eq>::index() {
  const std::size_t nb = b_.size();
  b_id_.resize(nb);
  a_id_.resize(a_.size());
  std::size_t cap = 8;
  while (cap < 2 * nb) cap <<= 1;
  shift_ = 64u - static_cast<unsigned>(std::countr_zero(cap));
  table_.assign(nb ? cap : 0, 0);
  std::uint32_t ids = 0;
  std::vector<std::uint32_t> count;
  for (std::size_t j = 0; j < nb; ++j) {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t s = slot_of(b_[j]);; s = (s + 1) & mask) {
      const std::uint32_t first = table_[s];
      if (first == 0) {
        table_[s] = static_cast<std::uint32_t>(j + 1);
        b_id_[j] = ids++;
        count.push_back(1);
        break;
      }
      if (Eq{}(b_[first - 1], b_[j])) {
        b_id_[j] = b_id_[first - 1];
        ++count[b_id_[j]];
        break;
      }
    }
  }
  off_.assign(ids + 1, 0);
  for (std::uint32_t k = 0; k < ids; ++k) off_[k + 1] = off_[k] + count[k];
  pos_.resize(nb);
  std::vector<std::uint32_t> fill(off_.begin(), off_.end() - 1);
  for (std::size_t j = 0; j < nb; ++j) pos_[fill[b_id_[j]]++] = static_cast<std::uint32_t>(j);
  for (std::size_t i = 0; i < a_.size(); ++i) a_id_[i] = lookup(a_[i]);
  cells_.assign(nb + 1, Cell{0, 0});
  gen_ = 0;
}

template <class T, class Hash, class Eq>
Match SequenceMatcher<T, Hash, Eq>::find_longest_match(std::size_t alo, std::size_t ahi,
                                                       std::size_t blo, std::size_t bhi) {
  // Bounds past a sequence answer as difflib does: an empty range of a reads nothing; any other
  // range of a that reaches past a's end reads a[len(a)] and fails; a range of b is clipped,
  // except that difflib's attempt to extend the best block reads b[len(b)], and fails, when
  // the block (or an empty result at blo) ends at or past len(b) while both ranges go on.
  std::size_t besti = alo, bestj = blo, bestsize = 0;
  if (alo >= ahi) return {besti, bestj, bestsize};
  if (ahi > a_.size())
    throw std::out_of_range("find_longest_match: the range of a reaches beyond its end");
  const std::size_t bend = bhi;
  bhi = std::min(bhi, b_.size());
  const auto checked = [&](Match m) {
    if (m.a + m.size < ahi && m.b + m.size < bend && m.b + m.size >= b_.size())
      throw std::out_of_range("find_longest_match: the range of b reaches beyond its end");
    return m;
  };
  if (blo >= bhi) return checked({besti, bestj, bestsize});
  // Rows are numbered by generation: a cell is j2len of the previous row only if its stamp is
  // the previous generation, so nothing is ever cleared. Leave a gap of one generation so the
  // first row sees no previous row; on wrap-around, start over with clean cells.
  if (gen_ > std::numeric_limits<std::uint32_t>::max() - (ahi - alo) - 2) {
    std::fill(cells_.begin(), cells_.end(), Cell{0, 0});
    gen_ = 0;
  }
  ++gen_;
  Cell* const cells = cells_.data();
  for (std::size_t i = alo; i < ahi; ++i) {
    const std::uint32_t row = ++gen_;
    const std::uint32_t id = a_id_[i];
    if (id == kNone) continue;
    const std::uint32_t* first = pos_.data() + off_[id];
    const std::uint32_t* last = pos_.data() + off_[id + 1];
    if (blo > 0) first = std::lower_bound(first, last, static_cast<std::uint32_t>(blo));
    if (bhi < b_.size()) last = std::lower_bound(first, last, static_cast<std::uint32_t>(bhi));
    // Walk the row right to left, so the cell read (column j, the previous row's j2len[j-1])
    // is never one this row has written (columns > j). Among equal lengths keep the leftmost
    // j, which is the one difflib's left-to-right walk with a strict ">" keeps.
    std::uint32_t rowk = 0, rowj = 0;
    for (const std::uint32_t* p = last; p != first;) {
      const std::uint32_t j = *--p;
      const Cell prev = cells[j];
      const std::uint32_t k = prev.stamp == row - 1 ? prev.len + 1 : 1;
      cells[j + 1] = Cell{row, k};
      if (k >= rowk) {
        rowk = k;
        rowj = j;
      }
    }
    if (rowk > bestsize) {
      besti = i + 1 - rowk;
      bestj = rowj + 1 - rowk;
      bestsize = rowk;
    }
  }
  return checked({besti, bestj, bestsize});
}

template <class T, class Hash, class Eq>
const std::vector<Match>& SequenceMatcher<T, Hash, Eq>::matching_blocks() {
  if (have_blocks_) return blocks_;
  blocks_ = blocks_by(
      a_.size(), b_.size(),
      [this](std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        return find_longest_match(alo, ahi, blo, bhi);
      },
      queue_);
  have_blocks_ = true;
  return blocks_;
}

template <class T, class Hash, class Eq>
std::vector<Opcode> SequenceMatcher<T, Hash, Eq>::opcodes() {
  const std::vector<Match>& blocks = matching_blocks();
  std::vector<Opcode> out;
  out.reserve(2 * blocks.size());
  std::size_t i = 0, j = 0;
  for (const Match& m : blocks) {
    if (i < m.a && j < m.b) {
      out.push_back({Tag::replace, i, m.a, j, m.b});
    } else if (i < m.a) {
      out.push_back({Tag::delete_, i, m.a, j, m.b});
    } else if (j < m.b) {
      out.push_back({Tag::insert, i, m.a, j, m.b});
    }
    i = m.a + m.size;
    j = m.b + m.size;
    if (m.size) out.push_back({Tag::equal, m.a, i, m.b, j});
  }
  return out;
}

template <class T, class Hash, class Eq>
double SequenceMatcher<T, Hash, Eq>::ratio() {
  std::size_t matches = 0;
  for (const Match& m : matching_blocks()) matches += m.size;
  const std::size_t total = a_.size() + b_.size();
  return total ? 2.0 * static_cast<double>(matches) / static_cast<double>(total) : 1.0;
}

// The instantiations the library uses are compiled once, in seqmatch.cpp.
extern template class SequenceMatcher<char32_t>;
extern template class SequenceMatcher<std::u32string>;
extern template class SequenceMatcher<std::int32_t>;

using CodePointMatcher = SequenceMatcher<char32_t>;
using TokenMatcher = SequenceMatcher<std::u32string>;

inline std::span<const char32_t> span_of(std::u32string_view s) noexcept {
  return {s.data(), s.size()};
}

// difflib.SequenceMatcher(None, a, b, autojunk=False).ratio() over code points.
double ratio(std::u32string_view a, std::u32string_view b);
// ... .get_opcodes() over code points.
std::vector<Opcode> opcodes(std::u32string_view a, std::u32string_view b);

}  // namespace vx::seqmatch
