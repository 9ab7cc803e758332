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
#include <unicode/ucpmap.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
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
  kMapped = 1 << 9,  // lower(), upper() or casefold() changes the character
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

// Calls f(start, end) for each range of a binary property's set.
template <class F>
void for_ranges(UProperty prop, F f) {
  UErrorCode err = U_ZERO_ERROR;
  const USet* set = u_getBinaryPropertySet(prop, &err);
  if (U_FAILURE(err)) throw std::runtime_error("ICU cannot give a character property set");
  const int32_t n = uset_getRangeCount(set);
  for (int32_t i = 0; i < n; ++i) {
    UChar32 a = 0, b = 0;
    err = U_ZERO_ERROR;
    uset_getItem(set, i, &a, &b, nullptr, 0, &err);
    f(static_cast<char32_t>(a), static_cast<char32_t>(b));
  }
}

// Calls f(start, end, value) for each same-value range of an enumerated property.
template <class F>
void for_values(UProperty prop, F f) {
  UErrorCode err = U_ZERO_ERROR;
  const UCPMap* map = u_getIntPropertyMap(prop, &err);
  if (U_FAILURE(err)) throw std::runtime_error("ICU cannot give a character property map");
  for (UChar32 a = 0; a <= static_cast<UChar32>(kMaxCode);) {
    uint32_t value = 0;
    const UChar32 b = ucpmap_getRange(map, a, UCPMAP_RANGE_NORMAL, 0, nullptr, nullptr, &value);
    if (b < a) break;
    f(static_cast<char32_t>(a), static_cast<char32_t>(b), value);
    a = b + 1;
  }
}

struct Table {
  std::vector<std::uint16_t> stage1;  // block number -> block's start in entries, >> kShift
  std::vector<Entry> entries;
  std::vector<Mapping> maps;

  // Works over ICU's property ranges rather than code point by code point, then shares
  // identical blocks.
  Table() {
    std::vector<Entry> all(kMaxCode + 1);
    auto mark = [&all](char32_t a, char32_t b, std::uint16_t flag) {
      for (char32_t c = a; c <= b; ++c) all[c].flags |= flag;
    };
    for_values(UCHAR_GENERAL_CATEGORY, [&](char32_t a, char32_t b, uint32_t v) {
      if (v == U_UPPERCASE_LETTER || v == U_LOWERCASE_LETTER || v == U_TITLECASE_LETTER ||
          v == U_MODIFIER_LETTER || v == U_OTHER_LETTER)
        mark(a, b, kAlpha);
      if (v == U_TITLECASE_LETTER) mark(a, b, kTitle);
    });
    for_values(UCHAR_NUMERIC_TYPE, [&](char32_t a, char32_t b, uint32_t v) {
      if (v == U_NT_DECIMAL) mark(a, b, kDecimal | kDigit | kNumeric);
      if (v == U_NT_DIGIT) mark(a, b, kDigit | kNumeric);
      if (v == U_NT_NUMERIC) mark(a, b, kNumeric);
    });
    for_ranges(UCHAR_UPPERCASE, [&](char32_t a, char32_t b) { mark(a, b, kUpper); });
    for_ranges(UCHAR_LOWERCASE, [&](char32_t a, char32_t b) { mark(a, b, kLower); });
    for_ranges(UCHAR_CASED, [&](char32_t a, char32_t b) { mark(a, b, kCased); });
    for_ranges(UCHAR_CASE_IGNORABLE, [&](char32_t a, char32_t b) { mark(a, b, kIgnorable); });

    // Characters whose full mappings may differ from themselves: those the Changes_When_*
    // properties name, and (belt and braces) cased ones with a simple mapping.
    maps.emplace_back();  // index 0: no mapping
    auto consider = [&](char32_t a, char32_t b) {
      for (char32_t c = a; c <= b; ++c)
        if (!all[c].map) add_mapping(c, all[c]);
    };
    for_ranges(UCHAR_CHANGES_WHEN_CASEMAPPED, consider);
    for_ranges(UCHAR_CHANGES_WHEN_CASEFOLDED, consider);
    for_ranges(UCHAR_CASED, [&](char32_t a, char32_t b) {
      for (char32_t c = a; c <= b; ++c) {
        const UChar32 u = static_cast<UChar32>(c);
        if (!all[c].map && (u_tolower(u) != u || u_toupper(u) != u ||
                            u_foldCase(u, U_FOLD_CASE_DEFAULT) != u))
          add_mapping(c, all[c]);
      }
    });

    stage1.resize(kBlocks);
    std::unordered_map<std::string, std::uint16_t> seen;
    for (std::size_t b = 0; b < kBlocks; ++b) {
      const Entry* block = all.data() + (b << kShift);
      std::string key(reinterpret_cast<const char*>(block), kBlock * sizeof(Entry));
      auto [it, fresh] = seen.emplace(std::move(key), 0);
      if (fresh) {
        it->second = static_cast<std::uint16_t>(entries.size() >> kShift);
        entries.insert(entries.end(), block, block + kBlock);
      }
      stage1[b] = it->second;
    }
  }

  void add_mapping(char32_t c, Entry& e) {
    Mapping m;
    m.lower = full_map(c, Case::lower, m.nlower);
    m.upper = full_map(c, Case::upper, m.nupper);
    m.fold = full_map(c, Case::fold, m.nfold);
    auto same = [c](const std::array<char32_t, 3>& a, std::uint8_t n) {
      return n == 1 && a[0] == c;
    };
    if (same(m.lower, m.nlower) && same(m.upper, m.nupper) && same(m.fold, m.nfold)) return;
    e.flags |= kMapped;
    e.map = static_cast<std::uint16_t>(maps.size());
    maps.push_back(m);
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

using text::ascii_lower;
using text::ascii_upper;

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
char32_t lower_first(char32_t c) noexcept {
  if (c < 0x80) return ascii_lower(c);
  const Table& t = table();
  const Entry e = t.at(c);
  return (e.flags & kMapped) ? t.maps[e.map].lower[0] : c;
}
bool has_case_mapping(char32_t c) noexcept { return table().flags(c) & kMapped; }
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

bool isprintable(char32_t c) noexcept {
  if (c == U' ') return true;
  if (c > 0x10FFFF) return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

std::u32string repr(std::u32string_view s) {
  const bool has_single = s.find(U'\'') != std::u32string_view::npos;
  const bool has_double = s.find(U'"') != std::u32string_view::npos;
  const char32_t quote = has_single && !has_double ? U'"' : U'\'';
  static constexpr char kHex[] = "0123456789abcdef";
  std::u32string out;
  out.reserve(s.size() + 2);
  out += quote;
  auto hex = [&](char32_t c, char prefix, int digits) {
    out += U'\\';
    out += static_cast<char32_t>(prefix);
    for (int d = digits - 1; d >= 0; --d) out += static_cast<char32_t>(kHex[(c >> (4 * d)) & 0xF]);
  };
  for (char32_t c : s) {
    if (c == quote || c == U'\\') {
      out += U'\\';
      out += c;
    } else if (c == U'\t') {
      out += U"\\t";
    } else if (c == U'\n') {
      out += U"\\n";
    } else if (c == U'\r') {
      out += U"\\r";
    } else if (c < 0x20 || c == 0x7F) {
      hex(c, 'x', 2);
    } else if (c < 0x7F || isprintable(c)) {
      out += c;
    } else if (c < 0x100) {
      hex(c, 'x', 2);
    } else if (c < 0x10000) {
      hex(c, 'u', 4);
    } else {
      hex(c, 'U', 8);
    }
  }
  out += quote;
  return out;
}

}  // namespace vx::uni
