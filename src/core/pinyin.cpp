// pypinyin's lazy_pinyin, PINYIN_DICT and to_normal over the tables exported at build time.
// The blob's layout is described in tools/export_pinyin.py.
#include "core/pinyin.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "core/text.hpp"

namespace vx::pinyin {
namespace detail {
extern const unsigned char* const blob;
extern const std::size_t blob_size;
}  // namespace detail

namespace {

static_assert(std::endian::native == std::endian::little, "the pinyin blob is little-endian");

constexpr std::uint32_t kMagic = 0x59505856;
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// Code points looked up through direct arrays rather than binary search: 〇 up to the end of
// the basic CJK block covers nearly every character of real text.
constexpr char32_t kDirectLo = 0x3000;
constexpr char32_t kDirectHi = 0xA000;

struct Section {
  const std::uint32_t* p = nullptr;
  std::size_t n = 0;
};

struct Tables {
  Section han, digit, syl, dict, node, reading;
  const char32_t* pool = nullptr;
  std::size_t pool_n = 0;
  std::vector<std::uint64_t> bmp_han;       // bitmap of Han code points below U+10000
  std::vector<std::uint32_t> label, first;  // trie, structure of arrays (first has a sentinel)
  std::vector<std::uint32_t> node_reading;
  std::vector<std::uint32_t> direct_child;  // root child per code point in [kDirectLo, kDirectHi)
  std::vector<std::uint32_t> direct_first;  // first syllable per code point, kNone if unlisted
  std::vector<std::u32string> normal;       // toneless form of each syllable

  Tables();

  bool in_ranges(const Section& r, char32_t c) const {
    // r holds inclusive [lo, hi] pairs in ascending order.
    std::size_t lo = 0, hi = r.n / 2;
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      if (r.p[2 * mid + 1] < c)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo < r.n / 2 && r.p[2 * lo] <= c;
  }
  bool is_han(char32_t c) const {
    if (c < 0x10000) return (bmp_han[c >> 6] >> (c & 63)) & 1;
    return in_ranges(han, c);
  }
  bool is_digit(char32_t c) const {
    if (c < 0x80) return text::is_ascii_digit(c);
    return in_ranges(digit, c);
  }
  // Index into `dict` rows of code point c, or kNone.
  std::uint32_t dict_row(char32_t c) const {
    std::size_t lo = 0, hi = dict.n / 4;
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      if (dict.p[4 * mid] < c)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo < dict.n / 4 && dict.p[4 * lo] == c ? static_cast<std::uint32_t>(lo) : kNone;
  }
  std::uint32_t child(std::uint32_t n, char32_t c) const {
    if (n == 0 && c >= kDirectLo && c < kDirectHi) return direct_child[c - kDirectLo];
    const std::uint32_t* b = label.data() + first[n];
    const std::uint32_t* e = label.data() + first[n + 1];
    const std::uint32_t* it = std::lower_bound(b, e, static_cast<std::uint32_t>(c));
    return it != e && *it == c ? static_cast<std::uint32_t>(it - label.data()) : kNone;
  }
  std::uint32_t first_syllable(char32_t c) const {
    if (c >= kDirectLo && c < kDirectHi) return direct_first[c - kDirectLo];
    std::uint32_t row = dict_row(c);
    return row == kNone ? kNone : dict.p[4 * row + 3];
  }
};

std::u32string normal_of(const Tables* t, std::u32string_view s);

Tables::Tables() {
  const auto* w = reinterpret_cast<const std::uint32_t*>(detail::blob);
  const std::size_t words = detail::blob_size / 4;
  constexpr std::size_t kSections = 7;
  if (words < 2 + 2 * kSections || w[0] != kMagic || w[1] != kVersion)
    throw std::runtime_error("pinyin tables: bad blob header");
  std::array<Section, kSections> s;
  for (std::size_t i = 0; i < kSections; ++i) {
    std::size_t off = w[2 + 2 * i], n = w[3 + 2 * i];
    if (off > words || n > words - off) throw std::runtime_error("pinyin tables: bad section");
    s[i] = {w + off, n};
  }
  han = s[0];
  digit = s[1];
  pool = reinterpret_cast<const char32_t*>(s[2].p);
  pool_n = s[2].n;
  syl = s[3];
  dict = s[4];
  node = s[5];
  reading = s[6];
  if (han.n % 2 || digit.n % 2 || syl.n % 2 || dict.n % 4 || node.n % 3 || node.n < 6)
    throw std::runtime_error("pinyin tables: bad section size");

  const std::size_t nsyl = syl.n / 2;
  for (std::size_t i = 0; i < nsyl; ++i)
    if (syl.p[2 * i] > pool_n || syl.p[2 * i + 1] > pool_n - syl.p[2 * i])
      throw std::runtime_error("pinyin tables: bad syllable");
  for (std::size_t i = 0; i < dict.n / 4; ++i)
    if (dict.p[4 * i + 1] > pool_n || dict.p[4 * i + 2] > pool_n - dict.p[4 * i + 1] ||
        dict.p[4 * i + 3] >= nsyl)
      throw std::runtime_error("pinyin tables: bad dictionary row");
  for (std::size_t i = 0; i < reading.n; ++i)
    if (reading.p[i] >= nsyl) throw std::runtime_error("pinyin tables: bad phrase reading");

  bmp_han.assign(0x10000 / 64, 0);
  for (std::size_t i = 0; i + 1 < han.n; i += 2)
    for (char32_t c = han.p[i]; c <= han.p[i + 1] && c < 0x10000; ++c)
      bmp_han[c >> 6] |= std::uint64_t{1} << (c & 63);

  const std::size_t nnode = node.n / 3;  // including the sentinel
  label.resize(nnode);
  first.resize(nnode);
  node_reading.resize(nnode);
  for (std::size_t i = 0; i < nnode; ++i) {
    label[i] = node.p[3 * i];
    first[i] = node.p[3 * i + 1];
    node_reading[i] = node.p[3 * i + 2];
    if (first[i] > nnode - 1 || (i && first[i] < first[i - 1]) ||
        (node_reading[i] != kNone && node_reading[i] >= reading.n))
      throw std::runtime_error("pinyin tables: bad trie node");
  }
  direct_child.assign(kDirectHi - kDirectLo, kNone);
  for (std::uint32_t i = first[0]; i < first[1]; ++i)
    if (label[i] >= kDirectLo && label[i] < kDirectHi) direct_child[label[i] - kDirectLo] = i;
  direct_first.assign(kDirectHi - kDirectLo, kNone);
  for (std::size_t i = 0; i < dict.n / 4; ++i) {
    char32_t c = dict.p[4 * i];
    if (c >= kDirectLo && c < kDirectHi) direct_first[c - kDirectLo] = dict.p[4 * i + 3];
  }
  normal.reserve(nsyl);
  for (std::size_t i = 0; i < nsyl; ++i)
    normal.push_back(normal_of(this, std::u32string_view(pool + syl.p[2 * i], syl.p[2 * i + 1])));
}

const Tables& tables() {
  static const Tables t;
  return t;
}

// pypinyin's phonetic-symbol table: a tone-marked letter becomes its plain letter followed by
// the tone number ("ǚ" -> "v3"); "ü" becomes "v".
struct Symbol {
  char32_t from;
  char32_t base;
  char32_t tone;  // 0: none
};
constexpr Symbol kSymbols[] = {
    {U'ā', U'a', U'1'}, {U'á', U'a', U'2'}, {U'ǎ', U'a', U'3'}, {U'à', U'a', U'4'},
    {U'ē', U'e', U'1'}, {U'é', U'e', U'2'}, {U'ě', U'e', U'3'}, {U'è', U'e', U'4'},
    {U'ō', U'o', U'1'}, {U'ó', U'o', U'2'}, {U'ǒ', U'o', U'3'}, {U'ò', U'o', U'4'},
    {U'ī', U'i', U'1'}, {U'í', U'i', U'2'}, {U'ǐ', U'i', U'3'}, {U'ì', U'i', U'4'},
    {U'ū', U'u', U'1'}, {U'ú', U'u', U'2'}, {U'ǔ', U'u', U'3'}, {U'ù', U'u', U'4'},
    {U'ü', U'v', 0},    {U'ǖ', U'v', U'1'}, {U'ǘ', U'v', U'2'}, {U'ǚ', U'v', U'3'},
    {U'ǜ', U'v', U'4'}, {U'ń', U'n', U'2'}, {U'ň', U'n', U'3'}, {U'ǹ', U'n', U'4'},
    {U'ḿ', U'm', U'2'}, {U'ế', U'ê', U'2'}, {U'ề', U'ê', U'4'},
};

std::u32string normal_of(const Tables* t, std::u32string_view s) {
  // Step 1, as pypinyin does it: each tone-marked letter becomes letter + tone number.
  std::u32string marked;
  marked.reserve(s.size() + 4);
  for (char32_t c : s) {
    const Symbol* hit = nullptr;
    if (c >= 0xDC)
      for (const Symbol& sym : kSymbols)
        if (sym.from == c) {
          hit = &sym;
          break;
        }
    if (!hit) {
      marked.push_back(c);
      continue;
    }
    marked.push_back(hit->base);
    if (hit->tone) marked.push_back(hit->tone);
  }
  // Step 2: the marks written as a letter plus a combining accent ("m̄", "m̀", "ê̄", "ê̌") lose the
  // accent; this runs after step 1, so a tone number it inserted keeps such an accent in place.
  // Step 3: every decimal digit goes.
  std::u32string out;
  out.reserve(marked.size());
  for (std::size_t i = 0; i < marked.size(); ++i) {
    char32_t c = marked[i];
    if (i + 1 < marked.size()) {
      char32_t n = marked[i + 1];
      if ((c == U'm' && (n == 0x0304 || n == 0x0300)) ||
          (c == U'ê' && (n == 0x0304 || n == 0x030C))) {
        out.push_back(c);
        ++i;
        continue;
      }
    }
    if (!t->is_digit(c)) out.push_back(c);
  }
  return out;
}

// Appends one item to a list of strings or of views. An item is a reading from the static
// tables or a piece of the text, so a view of it stays valid.
void put(std::vector<std::u32string>& out, std::u32string_view item) { out.emplace_back(item); }
void put(std::vector<std::u32string_view>& out, std::u32string_view item) { out.push_back(item); }

// One character read alone: its phrase-table reading when it is a one-character phrase, else
// its first reading, else the character itself (the toneless form of a Han character with no
// reading is that character: it holds no tone mark and no digit).
template <class Out>
void emit_single(const Tables& t, std::u32string_view run, std::size_t pos, Out& out) {
  const char32_t c = run[pos];
  std::uint32_t n = t.child(0, c);
  if (n != kNone && t.node_reading[n] != kNone) {
    put(out, t.normal[t.reading.p[t.node_reading[n]]]);
    return;
  }
  std::uint32_t s = t.first_syllable(c);
  if (s != kNone)
    put(out, t.normal[s]);
  else
    put(out, run.substr(pos, 1));
}

// pypinyin's forward maximum matching (its mmseg segmenter, phrases only) over one Han run.
template <class Out>
void segment_run(const Tables& t, std::u32string_view run, Out& out) {
  std::size_t pos = 0;
  const std::size_t n = run.size();
  while (pos < n) {
    std::uint32_t node = 0;
    std::size_t valid_len = 0;
    std::uint32_t valid_reading = kNone;
    bool prefix_to_end = true;
    for (std::size_t i = pos; i < n; ++i) {
      node = t.child(node, run[i]);
      if (node == kNone) {
        prefix_to_end = false;
        break;
      }
      if (t.node_reading[node] != kNone) {
        valid_len = i - pos + 1;
        valid_reading = t.node_reading[node];
      }
    }
    if (valid_len) {
      for (std::size_t k = 0; k < valid_len; ++k)
        put(out, t.normal[t.reading.p[valid_reading + k]]);
      pos += valid_len;
    } else if (prefix_to_end) {
      // The whole rest of the run is a prefix of some phrase but holds none: pypinyin then
      // reads every remaining character alone, without segmenting the rest again.
      for (; pos < n; ++pos) emit_single(t, run, pos, out);
    } else {
      emit_single(t, run, pos, out);
      ++pos;
    }
  }
}

template <class Out>
Out lazy_items(std::u32string_view text) {
  const Tables& t = tables();
  Out out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const bool han = t.is_han(text[i]);
    std::size_t j = i + 1;
    while (j < text.size() && t.is_han(text[j]) == han) ++j;
    if (han)
      segment_run(t, text.substr(i, j - i), out);
    else
      put(out, text.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::vector<std::u32string> lazy_pinyin(std::u32string_view text) {
  return lazy_items<std::vector<std::u32string>>(text);
}

std::vector<std::u32string_view> lazy_pinyin_views(std::u32string_view text) {
  return lazy_items<std::vector<std::u32string_view>>(text);
}

std::optional<std::u32string_view> pinyin_dict(char32_t cp) {
  const Tables& t = tables();
  std::uint32_t row = t.dict_row(cp);
  if (row == kNone) return std::nullopt;
  return std::u32string_view(t.pool + t.dict.p[4 * row + 1], t.dict.p[4 * row + 2]);
}

std::u32string to_normal(std::u32string_view reading) { return normal_of(&tables(), reading); }

}  // namespace vx::pinyin
