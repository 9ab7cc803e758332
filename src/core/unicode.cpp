// Python's str character properties and case mappings, computed once from ICU into a two-stage
// table (128 code points per block, identical blocks shared), then answered by table lookups.
//
// Python's definitions, which the table reproduces:
//   alpha      general category Lm, Lt, Lu, Ll or Lo
//   decimal    Numeric_Type=Decimal (the decimal-digit field of UnicodeData)
//   digit      Numeric_Type=Decimal or Digit
//   numeric    any Numeric_Type (UnicodeData's numeric field, plus the Unihan numeric values)
//   upper      the Uppercase property; lower: the Lowercase property; title: category Lt
//   cased / case-ignorable: the Cased and Case_Ignorable properties (for the final-sigma rule)
//   lower()    SpecialCasing's unconditional mappings, else the simple lower-case mapping; the
//              only context rule is final sigma
//   upper()    SpecialCasing's unconditional mappings, else the simple upper-case mapping
//   casefold() CaseFolding's C and F entries, else the character itself
// ICU's root-locale full mappings of one lone character are exactly these: the language rules
// (lt, tr, az, el) are off in the root locale, and a lone U+03A3 is not in a final position.
#include "core/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "core/text.hpp"

namespace vx::uni {

namespace {

enum : std::uint16_t {
  kAlpha = 1 << 0,
  kDecimal = 1 << 1,
  kDigit = 1 << 2,
  kNumeric = 1 << 3,
  kUpper = 1 << 4,
  kLower = 1 << 5,
  kTitle = 1 << 6,
  kCased = 1 << 7,
  kIgnorable = 1 << 8,
  kSpace = 1 << 9,
  kMapped = 1 << 10,  // lower(), upper() or casefold() changes the character
};
constexpr std::uint16_t kAlnum = kAlpha | kDecimal | kDigit | kNumeric;

struct Entry {
  std::uint16_t flags = 0;
  std::uint16_t map = 0;  // index into Table::maps when kMapped
};

// Full mappings of one character; no full mapping is longer than three code points.
struct Mapping {
  std::array<char32_t, 3> lower{}, upper{}, fold{};
  std::uint8_t nlower = 0, nupper = 0, nfold = 0;
};

constexpr char32_t kMaxCode = 0x10FFFF;
constexpr int kShift = 7;
constexpr char32_t kBlock = 1u << kShift;
constexpr std::size_t kBlocks = (kMaxCode + 1) >> kShift;

enum class Case { lower, upper, fold };

// ICU's root-locale full mapping of one lone character; n receives its length.
std::array<char32_t, 3> full_map(char32_t c, Case which, std::uint8_t& n) {
  UChar src[2];
  int32_t len = 0;
  U16_APPEND_UNSAFE(src, len, c);
  UChar dst[16];
  UErrorCode err = U_ZERO_ERROR;
  int32_t out = 0;
  switch (which) {
    case Case::lower:
      out = u_strToLower(dst, 16, src, len, "", &err);
      break;
    case Case::upper:
      out = u_strToUpper(dst, 16, src, len, "", &err);
      break;
    case Case::fold:
      out = u_strFoldCase(dst, 16, src, len, U_FOLD_CASE_DEFAULT, &err);
      break;
  }
  std::array<char32_t, 3> r{};
  n = 0;
  if (U_FAILURE(err)) {  // cannot happen for one code point; keep the character unchanged
    r[0] = c;
    n = 1;
    return r;
  }
  for (int32_t i = 0; i < out && n < 3;) {
    UChar32 cp;
    U16_NEXT(dst, i, out, cp);
    r[n++] = static_cast<char32_t>(cp);
  }
  return r;
}

struct Table {
  std::vector<std::uint16_t> stage1;  // block number -> first entry of its (shared) block
  std::vector<Entry> entries;
  std::vector<Mapping> maps;

  Table() {
    stage1.resize(kBlocks);
    maps.emplace_back();  // index 0: no mapping
    std::map<std::vector<std::uint32_t>, std::uint16_t> seen;
    std::vector<Entry> block(kBlock);
    for (std::size_t b = 0; b < kBlocks; ++b) {
      for (char32_t i = 0; i < kBlock; ++i) block[i] = compute(static_cast<char32_t>(b << kShift) + i);
      std::vector<std::uint32_t> key(kBlock);
      for (char32_t i = 0; i < kBlock; ++i) key[i] = block[i].flags | (std::uint32_t{block[i].map} << 16);
      auto [it, fresh] = seen.emplace(std::move(key), 0);
      if (fresh) {
        it->second = static_cast<std::uint16_t>(entries.size() >> kShift);
        entries.insert(entries.end(), block.begin(), block.end());
      }
      stage1[b] = it->second;
    }
  }

  Entry compute(char32_t c) {
    Entry e;
    if (text::is_space(c)) e.flags |= kSpace;
    const UChar32 u = static_cast<UChar32>(c);
    const int8_t cat = u_charType(u);
    if (cat == U_UNASSIGNED || cat == U_SURROGATE || cat == U_PRIVATE_USE_CHAR) return e;
    if (cat == U_UPPERCASE_LETTER || cat == U_LOWERCASE_LETTER || cat == U_TITLECASE_LETTER ||
        cat == U_MODIFIER_LETTER || cat == U_OTHER_LETTER)
      e.flags |= kAlpha;
    if (cat == U_TITLECASE_LETTER) e.flags |= kTitle;
    switch (u_getIntPropertyValue(u, UCHAR_NUMERIC_TYPE)) {
      case U_NT_DECIMAL:
        e.flags |= kDecimal | kDigit | kNumeric;
        break;
      case U_NT_DIGIT:
        e.flags |= kDigit | kNumeric;
        break;
      case U_NT_NUMERIC:
        e.flags |= kNumeric;
        break;
      default:
        break;
    }
    if (u_hasBinaryProperty(u, UCHAR_UPPERCASE)) e.flags |= kUpper;
    if (u_hasBinaryProperty(u, UCHAR_LOWERCASE)) e.flags |= kLower;
    if (u_hasBinaryProperty(u, UCHAR_CASED)) e.flags |= kCased;
    if (u_hasBinaryProperty(u, UCHAR_CASE_IGNORABLE)) e.flags |= kIgnorable;
    const bool may_change = u_hasBinaryProperty(u, UCHAR_CHANGES_WHEN_CASEMAPPED) ||
                            u_hasBinaryProperty(u, UCHAR_CHANGES_WHEN_CASEFOLDED) ||
                            u_tolower(u) != u || u_toupper(u) != u ||
                            u_foldCase(u, U_FOLD_CASE_DEFAULT) != u;
    if (may_change) {
      Mapping m;
      m.lower = full_map(c, Case::lower, m.nlower);
      m.upper = full_map(c, Case::upper, m.nupper);
      m.fold = full_map(c, Case::fold, m.nfold);
      auto same = [c](const std::array<char32_t, 3>& a, std::uint8_t n) {
        return n == 1 && a[0] == c;
      };
      if (!same(m.lower, m.nlower) || !same(m.upper, m.nupper) || !same(m.fold, m.nfold)) {
        e.flags |= kMapped;
        e.map = static_cast<std::uint16_t>(maps.size());
        maps.push_back(m);
      }
    }
    return e;
  }

  Entry at(char32_t c) const noexcept {
    if (c > kMaxCode) return Entry{};
    return entries[(std::size_t{stage1[c >> kShift]} << kShift) | (c & (kBlock - 1))];
  }
  std::uint16_t flags(char32_t c) const noexcept { return at(c).flags; }
};

const Table& table() {
  static const Table t;
  return t;
}

template <class Pred>
bool all_of(std::u32string_view s, Pred pred) noexcept {
  if (s.empty()) return false;
  for (char32_t c : s)
    if (!pred(c)) return false;
  return true;
}

bool all_flag(std::u32string_view s, std::uint16_t mask) noexcept {
  if (s.empty()) return false;
  const Table& t = table();
  for (char32_t c : s)
    if (!(t.flags(c) & mask)) return false;
  return true;
}

// Python's handle_capital_sigma: U+03A3 lower-cases to final ς when a cased character precedes
// it (skipping case-ignorable ones) and no cased character follows (skipping the same).
bool final_sigma(const Table& t, std::u32string_view s, std::size_t i) noexcept {
  std::size_t j = i;
  std::uint16_t f = 0;
  bool found = false;
  while (j > 0) {
    f = t.flags(s[--j]);
    if (!(f & kIgnorable)) {
      found = true;
      break;
    }
  }
  if (!found || !(f & kCased)) return false;
  for (j = i + 1; j < s.size(); ++j) {
    f = t.flags(s[j]);
    if (!(f & kIgnorable)) return !(f & kCased);
  }
  return true;
}

template <class Ascii, class Pick>
std::u32string map_string(std::u32string_view s, Ascii ascii, Pick pick, bool sigma) {
  std::u32string out;
  out.reserve(s.size());
  const Table* t = nullptr;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    if (c < 0x80) {
      out.push_back(ascii(c));
      continue;
    }
    if (!t) t = &table();
    const Entry e = t->at(c);
    if (!(e.flags & kMapped)) {
      out.push_back(c);
      continue;
    }
    if (sigma && c == 0x3A3) {
      out.push_back(final_sigma(*t, s, i) ? U'\u03C2' : U'\u03C3');
      continue;
    }
    const Mapping& m = t->maps[e.map];
    auto [chars, n] = pick(m);
    out.append(chars.data(), n);
  }
  return out;
}

constexpr char32_t ascii_lower(char32_t c) noexcept {
  return (c >= U'A' && c <= U'Z') ? c + 32 : c;
}
constexpr char32_t ascii_upper(char32_t c) noexcept {
  return (c >= U'a' && c <= U'z') ? c - 32 : c;
}

}  // namespace

bool isalpha(char32_t c) noexcept { return table().flags(c) & kAlpha; }
bool isdecimal(char32_t c) noexcept { return table().flags(c) & kDecimal; }
bool isdigit(char32_t c) noexcept { return table().flags(c) & kDigit; }
bool isnumeric(char32_t c) noexcept { return table().flags(c) & kNumeric; }
bool isalnum(char32_t c) noexcept {
  if (c < 0x80) return text::is_ascii_alnum(c);
  return table().flags(c) & kAlnum;
}
bool isupper(char32_t c) noexcept { return table().flags(c) & kUpper; }
bool islower(char32_t c) noexcept { return table().flags(c) & kLower; }
bool isspace(char32_t c) noexcept { return text::is_space(c); }
bool is_word(char32_t c) noexcept { return c == U'_' || isalnum(c); }

bool isalpha(std::u32string_view s) noexcept { return all_flag(s, kAlpha); }
bool isdecimal(std::u32string_view s) noexcept { return all_flag(s, kDecimal); }
bool isdigit(std::u32string_view s) noexcept { return all_flag(s, kDigit); }
bool isnumeric(std::u32string_view s) noexcept { return all_flag(s, kNumeric); }
bool isalnum(std::u32string_view s) noexcept { return all_flag(s, kAlnum); }
bool isspace(std::u32string_view s) noexcept {
  return all_of(s, [](char32_t c) { return text::is_space(c); });
}
bool isascii(std::u32string_view s) noexcept {
  for (char32_t c : s)
    if (c >= 0x80) return false;
  return true;
}

// Python: no lower-case or title-case character, and at least one upper-case one. A single
// character is judged by the Uppercase property alone (as Python does).
bool isupper(std::u32string_view s) noexcept {
  if (s.size() == 1) return isupper(s[0]);
  const Table& t = table();
  bool cased = false;
  for (char32_t c : s) {
    const auto f = t.flags(c);
    if (f & (kLower | kTitle)) return false;
    if (f & kUpper) cased = true;
  }
  return cased;
}

bool islower(std::u32string_view s) noexcept {
  if (s.size() == 1) return islower(s[0]);
  const Table& t = table();
  bool cased = false;
  for (char32_t c : s) {
    const auto f = t.flags(c);
    if (f & (kUpper | kTitle)) return false;
    if (f & kLower) cased = true;
  }
  return cased;
}

std::u32string lower(std::u32string_view s) {
  return map_string(
      s, ascii_lower, [](const Mapping& m) { return std::pair{m.lower, m.nlower}; }, true);
}
std::u32string upper(std::u32string_view s) {
  return map_string(
      s, ascii_upper, [](const Mapping& m) { return std::pair{m.upper, m.nupper}; }, false);
}
std::u32string casefold(std::u32string_view s) {
  return map_string(
      s, ascii_lower, [](const Mapping& m) { return std::pair{m.fold, m.nfold}; }, false);
}

}  // namespace vx::uni
