// Everyday words and jieba's precise segmentation (no HMM) over the embedded dictionary trie.
#include "outside/hanwords/hanwords.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/text.hpp"

namespace vx::hanwords {

namespace detail {
// Defined in the generated source that embeds the table (tools/export_hanwords.py).
const unsigned char* table_begin();
std::size_t table_size();
}  // namespace detail

namespace {

using text::is_ascii_alnum;

constexpr std::uint32_t kNameFlag = 1u << 31;
constexpr std::uint32_t kFreqMask = kNameFlag - 1;

// The embedded trie, checked once. Node 0 is the root; the children of node n are the nodes
// child_begin[n] .. child_begin[n + 1] - 1, sorted by their label.
struct Table {
  const std::uint32_t* label = nullptr;
  const std::uint32_t* child_begin = nullptr;
  const std::uint32_t* freq = nullptr;
  std::uint32_t nodes = 0;
  double log_total = 0;

  Table() {
    const unsigned char* p = detail::table_begin();
    const std::size_t size = detail::table_size();
    std::uint32_t head[4];
    std::uint64_t total = 0;
    if (size < 24 || std::memcmp(p, "VXHW", 4) != 0) throw std::runtime_error("hanwords: the embedded word table is damaged");
    std::memcpy(head, p, sizeof head);
    std::memcpy(&total, p + 16, sizeof total);
    nodes = head[2];
    if (head[1] != 1 || nodes == 0 || size != 24 + (std::size_t(nodes) * 3 + 1) * 4 || total == 0)
      throw std::runtime_error("hanwords: the embedded word table is damaged");
    // The table sits 16-aligned in read-only data, so these views are aligned.
    label = reinterpret_cast<const std::uint32_t*>(p + 24);
    child_begin = label + nodes;
    freq = child_begin + nodes + 1;
    log_total = std::log(static_cast<double>(total));
  }

  // The child of node under code point c, or 0 when there is none.
  std::uint32_t child(std::uint32_t node, char32_t c) const {
    std::uint32_t lo = child_begin[node], hi = child_begin[node + 1];
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (label[mid] < static_cast<std::uint32_t>(c)) lo = mid + 1;
      else hi = mid;
    }
    return (lo < child_begin[node + 1] && label[lo] == static_cast<std::uint32_t>(c)) ? lo : 0;
  }

  // The node of the whole word, or 0.
  std::uint32_t find(std::u32string_view w) const {
    std::uint32_t node = 0;
    for (char32_t c : w) {
      node = child(node, c);
      if (node == 0) return 0;
    }
    return node;
  }
};

const Table& table() {
  static const Table t;
  return t;
}

using text::is_content_han;

// jieba's word characters: its pattern [\u4E00-\u9FD5a-zA-Z0-9+#&\._%\-].
bool is_word_char(char32_t c) {
  if (c >= 0x4E00 && c <= 0x9FD5) return true;
  if (is_ascii_alnum(c)) return true;
  switch (c) {
    case U'+': case U'#': case U'&': case U'.': case U'_': case U'%': case U'-':
      return true;
    default:
      return false;
  }
}

// Cuts the block text[b, e) of word characters, appending absolute spans to out.
void cut_block(std::u32string_view text, std::size_t b, std::size_t e, std::vector<Span>& out) {
  const Table& t = table();
  const std::size_t n = e - b;
  // route[i]: best log probability of text[b+i, e) and the end (exclusive) of its first word.
  std::vector<double> prob(n + 1);
  std::vector<std::size_t> next(n + 1);
  prob[n] = 0.0;
  for (std::size_t idx = n; idx-- > 0;) {
    double best = -std::numeric_limits<double>::infinity();
    std::size_t best_end = idx + 1;
    bool any = false;
    std::uint32_t node = 0;
    for (std::size_t i = idx; i < n; ++i) {
      node = t.child(node, text[b + i]);
      if (node == 0) break;
      const std::uint32_t f = t.freq[node] & kFreqMask;
      if (f == 0) continue;
      any = true;
      // Same operations, in the same order, as jieba: log(freq) - logtotal + route[x + 1].
      const double cand = std::log(static_cast<double>(f)) - t.log_total + prob[i + 1];
      if (cand >= best) {  // ties go to the longer word, as jieba's max over (prob, x)
        best = cand;
        best_end = i + 1;
      }
    }
    if (!any) {
      best = 0.0 - t.log_total + prob[idx + 1];  // log(1): a character that starts no word
      best_end = idx + 1;
    }
    prob[idx] = best;
    next[idx] = best_end;
  }
  // Walk the route; one-character ASCII letters and digits in a row make one word.
  std::size_t x = 0;
  std::size_t buf_start = 0;
  bool buffering = false;
  while (x < n) {
    const std::size_t y = next[x];
    if (y - x == 1 && is_ascii_alnum(text[b + x])) {
      if (!buffering) {
        buffering = true;
        buf_start = x;
      }
    } else {
      if (buffering) {
        out.emplace_back(b + buf_start, b + x);
        buffering = false;
      }
      out.emplace_back(b + x, b + y);
    }
    x = y;
  }
  if (buffering) out.emplace_back(b + buf_start, b + n);
}

// The block of word characters around position p (p must be a word character).
std::pair<std::size_t, std::size_t> block_around(std::u32string_view text, std::size_t p) {
  std::size_t b = p, e = p + 1;
  while (b > 0 && is_word_char(text[b - 1])) --b;
  while (e < text.size() && is_word_char(text[e])) ++e;
  return {b, e};
}

bool is_everyday_node(std::uint32_t node, std::size_t length) {
  const std::uint32_t raw = table().freq[node];
  if ((raw & kFreqMask) < kEverydayMinFreq) return false;
  return !((raw & kNameFlag) && length >= 3);
}

bool everyday_span(std::u32string_view text, Span s) {
  const std::u32string_view w = text.substr(s.first, s.second - s.first);
  for (char32_t c : w)
    if (!is_content_han(c)) return false;
  const std::uint32_t node = table().find(w);
  return node != 0 && is_everyday_node(node, w.size());
}

// The word of the block's cut that holds both position p - 1 and p, if one does (otherwise p is
// a word boundary).
bool boundary_inside_word(std::size_t p, const std::vector<Span>& cut, Span& word) {
  for (const Span& s : cut) {
    if (s.first < p && p < s.second) {
      word = s;
      return true;
    }
    if (s.first >= p) break;
  }
  return false;
}

}  // namespace

std::vector<Span> word_spans(std::u32string_view text) {
  std::vector<Span> out;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (is_word_char(text[i])) {
      std::size_t e = i + 1;
      while (e < n && is_word_char(text[e])) ++e;
      cut_block(text, i, e, out);
      i = e;
    } else if (text[i] == U'\r' && i + 1 < n && text[i + 1] == U'\n') {
      out.emplace_back(i, i + 2);
      i += 2;
    } else {
      out.emplace_back(i, i + 1);
      ++i;
    }
  }
  return out;
}

bool everyday_han(std::u32string_view text) {
  if (text.empty()) return false;
  return everyday_span(text, Span{0, text.size()});
}

namespace {

// Does an everyday word of the segmentation straddle position p (0 < p < size)?
// cut is the cut of the block that holds p - 1 and p, when they share one.
bool everyday_straddles(std::u32string_view text, std::size_t p, const std::vector<Span>& cut) {
  Span word;
  return boundary_inside_word(p, cut, word) && everyday_span(text, word);
}

// Positions p - 1 and p lie in one block of word characters.
bool inside_block(std::u32string_view text, std::size_t p) {
  return p > 0 && p < text.size() && is_word_char(text[p - 1]) && is_word_char(text[p]);
}

}  // namespace

bool replaceable(std::u32string_view text, std::int64_t start, std::int64_t end) {
  const auto n = static_cast<std::int64_t>(text.size());
  if (start < 0 || end < 0 || start >= end || end > n) return false;
  const auto s = static_cast<std::size_t>(start), e = static_cast<std::size_t>(end);
  // Outside blocks of word characters every word is one character (or "\r\n"), and neither is
  // ever an everyday word, so only a boundary inside a block can cut one.
  std::vector<Span> cut;
  std::pair<std::size_t, std::size_t> cut_block_range{0, 0};
  for (std::size_t p : {s, e}) {
    if (!inside_block(text, p)) continue;
    const auto blk = block_around(text, p);
    if (cut.empty() || blk != cut_block_range) {
      cut.clear();
      cut_block(text, blk.first, blk.second, cut);
      cut_block_range = blk;
    }
    if (everyday_straddles(text, p, cut)) return false;
  }
  return true;
}

bool starts_a_word(std::u32string_view text, std::int64_t index) {
  const auto n = static_cast<std::int64_t>(text.size());
  if (index < 0 || index >= n) return false;
  const auto p = static_cast<std::size_t>(index);
  if (p == 0) return true;
  if (!inside_block(text, p)) return !(text[p - 1] == U'\r' && text[p] == U'\n');
  const auto blk = block_around(text, p);
  std::vector<Span> cut;
  cut_block(text, blk.first, blk.second, cut);
  Span word;
  return !boundary_inside_word(p, cut, word);
}

std::uint32_t frequency(std::u32string_view word) {
  if (word.empty()) return 0;
  const std::uint32_t node = table().find(word);
  return node == 0 ? 0 : table().freq[node] & kFreqMask;
}

}  // namespace vx::hanwords
