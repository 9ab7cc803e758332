// Python `re` on PCRE2 (32-bit): the translator from Python's pattern syntax, the matcher with
// its per-thread match state, and Python's operations built on one search primitive.
#define PCRE2_CODE_UNIT_WIDTH 32
#include "core/regex.hpp"

#include <pcre2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <unordered_map>

#include "core/log.hpp"
#include "core/text.hpp"
#include "core/unicode.hpp"

namespace vx::re {

namespace {

constexpr bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
using text::is_ascii_letter;
constexpr bool is_digit(char32_t c) { return text::is_ascii_digit(c); }
constexpr bool is_octal(char32_t c) { return c >= U'0' && c <= U'7'; }
constexpr int hex_value(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return -1;
}

// Python's white space (str.isspace) as the body of a PCRE2 class.
constexpr std::u32string_view kSpaceBody =
    U"\\x{9}-\\x{d}\\x{1c}-\\x{20}\\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}"
    U"\\x{202f}\\x{205f}\\x{3000}";
// A class that holds every code point, and one that holds none (both one character wide, so
// they keep a look-behind's width).
constexpr std::u32string_view kAnyChar = U"[\\x{0}-\\x{10ffff}]";
constexpr std::u32string_view kNoChar = U"[^\\x{0}-\\x{10ffff}]";

u32 ascii(std::string_view s) { return u32(s.begin(), s.end()); }

std::string hex(std::uint32_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), digits[v & 15]);
    v >>= 4;
  } while (v);
  return out;
}

u32 hex_escape(char32_t c) { return ascii("\\x{" + hex(static_cast<std::uint32_t>(c)) + "}"); }


// The characters Python's re takes for one another when ignoring case. Python compares
// lower_first() of both characters and adds a few pairs of lower-case letters that share an
// upper-case form (ı and i, ſ and s, ﬅ and ﬆ, ΐ and ΐ, ...); both come to this: two characters
// match when upper(lower_first(x)) is the same text. PCRE2's own caseless matching follows
// case folding, which differs from that (İ, ı, ﬅ), and under PCRE2 10.42's JIT it misses
// some scripts outside the BMP; so the translator writes every such character as a class of
// its group and PCRE2 matches case-sensitively.
class CaseGroups {
 public:
  CaseGroups() {
    std::unordered_map<u32, std::vector<char32_t>> by_key;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      if (c == 0xD800) c = 0xE000;
      if (c >= 0x80 ? !uni::has_case_mapping(c) : !is_ascii_letter(c))
        continue;
      const char32_t low = uni::lower_first(c);
      by_key[uni::upper(u32v(&low, 1))].push_back(c);
    }
    // A character with no mapping of its own joins the group whose key it is (an upper-case
    // letter whose lower-case form maps back to it, say).
    for (auto& [key, members] : by_key) {
      if (key.size() == 1 && !uni::has_case_mapping(key[0]) &&
          std::find(members.begin(), members.end(), key[0]) == members.end())
        members.push_back(key[0]);
    }
    for (auto& [key, members] : by_key) {
      if (members.size() < 2) continue;
      std::sort(members.begin(), members.end());
      const auto g = static_cast<std::uint32_t>(groups_.size());
      for (char32_t c : members) index_.emplace_back(c, g);
      groups_.push_back(std::move(members));
    }
    std::sort(index_.begin(), index_.end());
  }

  // The group of c (sorted, c included), or nullptr when c matches only itself.
  const std::vector<char32_t>* of(char32_t c) const {
    auto it = std::lower_bound(index_.begin(), index_.end(), Entry{c, 0});
    return it != index_.end() && it->first == c ? &groups_[it->second] : nullptr;
  }
  // Calls f(group) for each group with a member in [lo, hi].
  template <class F>
  void each_in(char32_t lo, char32_t hi, F f) const {
    auto it = std::lower_bound(index_.begin(), index_.end(), Entry{lo, 0});
    for (; it != index_.end() && it->first <= hi; ++it) f(groups_[it->second]);
  }

 private:
  std::vector<std::vector<char32_t>> groups_;
  using Entry = std::pair<char32_t, std::uint32_t>;  // (member, group)
  std::vector<Entry> index_;                          // sorted
};

const CaseGroups& case_groups() {
  static const CaseGroups g;
  return g;
}

// \w and \d as the library reads them everywhere else: core/unicode's isalnum (or "_") and
// isdecimal, from ICU. PCRE2's own \w and \d (UCP) come from its Unicode tables, which may be
// of another Unicode version; where they agree with ICU's, PCRE2's are used as they are (one
// table lookup per character), and the characters only ICU counts are added to them. Should
// PCRE2 count a character ICU does not, the class is written out as ICU's ranges instead.
struct ClassTexts {
  u32 item[2], not_item[2];  // class-body texts of \w, \d and of \W, \D
  u32 atom[2], not_atom[2];  // \w, \d and \W, \D outside a class
  u32 boundary, not_boundary;  // \b and \B
};

using Ranges = std::vector<std::pair<char32_t, char32_t>>;

u32 body_of(const Ranges& r) {
  u32 out;
  for (auto [lo, hi] : r) {
    out += hex_escape(lo);
    if (hi != lo) out += U"-" + hex_escape(hi);
  }
  return out;
}

// Every code point but the surrogates, in order: the subject that asks PCRE2 about each.
const u32& every_code_point() {
  static const u32 all = [] {
    u32 s;
    s.reserve(0x110000 - 0x800);
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
      if (c < 0xD800 || c > 0xDFFF) s += c;
    return s;
  }();
  return all;
}

// Whether PCRE2's class `cls` (UCP) holds each code point.
std::vector<bool> pcre2_members(u32v cls) {
  std::vector<bool> in(0x110000, false);
  int err = 0;
  PCRE2_SIZE off = 0;
  const u32 pat = u32(cls) + U"+";
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pat.data()), pat.size(),
                                   PCRE2_UTF | PCRE2_UCP, &err, &off, nullptr);
  if (!code) throw std::logic_error("cannot compile a class");
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* md = pcre2_match_data_create(1, nullptr);
  const u32& all = every_code_point();
  PCRE2_SIZE pos = 0;
  while (pos < all.size() &&
         pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(all.data()), all.size(), pos,
                     PCRE2_NO_UTF_CHECK, md, nullptr) > 0) {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    for (PCRE2_SIZE k = ov[0]; k < ov[1]; ++k) in[all[k]] = true;
    pos = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
  }
  pcre2_match_data_free(md);
  pcre2_code_free(code);
  return in;
}

void add_to(Ranges& r, char32_t c) {
  if (!r.empty() && r.back().second + 1 == c)
    r.back().second = c;
  else
    r.emplace_back(c, c);
}

ClassTexts make_class_texts() {
  ClassTexts t;
  const u32v own[2] = {U"\\w", U"\\d"}, own_not[2] = {U"\\W", U"\\D"};
  bool exact = true;
  for (int k = 0; k < 2; ++k) {
    const std::vector<bool> theirs = pcre2_members(own[k]);
    Ranges ours, not_ours, only_ours;
    bool only_theirs = false;
    for (char32_t c : every_code_point()) {
      const bool in = k == 0 ? uni::is_word(c) : uni::isdecimal(c);
      add_to(in ? ours : not_ours, c);
      if (in && !theirs[c]) add_to(only_ours, c);
      if (!in && theirs[c]) only_theirs = true;
    }
    if (only_ours.empty() && !only_theirs) {
      t.item[k] = own[k];
      t.not_item[k] = own_not[k];
      t.atom[k] = own[k];
      t.not_atom[k] = own_not[k];
      continue;
    }
    if (k == 0) exact = false;
    t.item[k] = only_theirs ? body_of(ours) : u32(own[k]) + body_of(only_ours);
    t.not_item[k] = body_of(not_ours);
    t.atom[k] = U"[" + t.item[k] + U"]";
    t.not_atom[k] = U"[^" + t.item[k] + U"]";
  }
  // Python's \B never holds in an empty text; PCRE2's holds there.
  if (exact) {
    t.boundary = U"\\b";
    t.not_boundary = U"(?:(?!\\A\\z)\\B)";
  } else {
    const u32& w = t.atom[0];
    t.boundary = U"(?:(?<=" + w + U")(?!" + w + U")|(?<!" + w + U")(?=" + w + U"))";
    t.not_boundary =
        U"(?:(?!\\A\\z)(?:(?<=" + w + U")(?=" + w + U")|(?<!" + w + U")(?!" + w + U")))";
  }
  return t;
}

const ClassTexts& class_texts() {
  static const ClassTexts t = make_class_texts();
  return t;
}

std::string describe(u32v pattern) {
  constexpr std::size_t kMax = 200;
  std::string p = text::to_utf8(pattern.substr(0, kMax));
  if (pattern.size() > kMax) p += "...";
  return "\"" + p + "\"";
}

bool is_identifier(u32v name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<UChar32>(name[i]);
    const bool ok = i == 0 ? (c == '_' || u_hasBinaryProperty(c, UCHAR_XID_START))
                           : u_hasBinaryProperty(c, UCHAR_XID_CONTINUE);
    if (!ok) return false;
  }
  return true;
}

// Python's int() for a group number in a template or a condition: ASCII digits only.
std::optional<std::size_t> parse_number(u32v s) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  std::size_t v = 0;
  for (char32_t c : s) {
    if (!is_digit(c)) return std::nullopt;
    v = v * 10 + (c - U'0');
  }
  return v;
}

// Result of translating a Python pattern into PCRE2's syntax.
struct Translation {
  u32 out;                      // the PCRE2 pattern
  std::vector<std::size_t> src;  // for each code unit of out, the pattern offset it came from
  std::uint32_t options = 0;     // compile options from global inline flags
  unsigned flags = 0;            // the given flags plus global inline flags
  int groups = 0;
  std::vector<std::pair<std::string, int>> names;  // in the pattern's order
  std::unordered_map<std::string, int> index;       // the same, by name
  std::vector<int> close_rank;  // close_rank[g]: order in which group g's ")" stands
};

class Translator {
 public:
  Translator(u32v pattern, unsigned flags) : p_(pattern), n_(pattern.size()) {
    t_.flags = flags;
    verbose_ = (flags & X) != 0;
    caseless_ = (flags & I) != 0;
    t_.close_rank.push_back(0);
    closed_.push_back(true);
  }

  Translation run() {
    for (std::size_t k = 0; k < n_; ++k) {
      if (is_surrogate(p_[k]) || p_[k] > 0x10FFFF)
        fail("the pattern holds a lone surrogate or a value above U+10FFFF", k);
    }
    while (i_ < n_) {
      tok_ = i_;
      const char32_t c = p_[i_];
      if (verbose_) {
        if (c == U' ' || (c >= U'\t' && c <= U'\r')) {
          ++i_;
          continue;
        }
        if (c == U'#') {
          while (i_ < n_ && p_[i_] != U'\n') ++i_;
          continue;
        }
      }
      switch (c) {
        case U'\\':
          escape();
          break;
        case U'[':
          atom_at_ = t_.out.size();
          klass();
          last_ = Last::atom;
          at_start_ = false;
          break;
        case U'(':
          open_group();
          break;
        case U')':
          close_group();
          break;
        case U'|':
          ++i_;
          emit(U"|");
          last_ = Last::none;
          if (stack_.empty()) first_branch_ = false;
          at_start_ = false;
          break;
        case U'*':
        case U'+':
        case U'?':
          ++i_;
          quantifier(u32(1, c));
          break;
        case U'{':
          brace();
          break;
        case U'.':
          ++i_;
          atom_at_ = t_.out.size();
          emit(U".");
          last_ = Last::atom;
          at_start_ = false;
          break;
        case U'^':
        case U'$':
          ++i_;
          emit(u32(1, c));
          last_ = Last::none;
          at_start_ = false;
          break;
        default:
          ++i_;
          literal(c);
          break;
      }
    }
    if (!stack_.empty()) fail("missing ), unterminated subpattern", stack_.back().open);
    for (auto [g, at] : cond_refs_) {
      if (g > t_.groups) fail("invalid group reference " + std::to_string(g), at);
    }
    return std::move(t_);
  }

 private:
  enum class Last { none, atom, quant, quant_mod };
  struct Frame {
    std::size_t open;
    int group;  // 0 when not capturing
    bool verbose;
    bool caseless;
    std::size_t out_at = 0;  // where the group's opening starts in the output
  };

  u32v p_;
  std::size_t n_;
  std::size_t i_ = 0;
  std::size_t tok_ = 0;
  Translation t_;
  bool verbose_ = false;
  bool caseless_ = false;  // the I flag holds: letters are written as classes of their case group
  bool at_start_ = true;
  bool first_branch_ = true;
  Last last_ = Last::none;
  std::size_t atom_at_ = 0;  // where the last atom starts in the output
  std::vector<Frame> stack_;
  std::vector<bool> closed_;
  std::vector<std::pair<int, std::size_t>> cond_refs_;
  int closes_ = 0;

  [[noreturn]] void fail(const std::string& msg, std::size_t at) const {
    throw error(msg + " at position " + std::to_string(at) + " in the pattern " + describe(p_),
                at);
  }

  void emit(u32v s) {
    t_.out += s;
    t_.src.insert(t_.src.end(), s.size(), tok_);
  }

  void atom(u32v s) {
    atom_at_ = t_.out.size();
    emit(s);
    last_ = Last::atom;
    at_start_ = false;
  }

  // One literal code point outside a class.
  void literal(char32_t c) {
    if (is_surrogate(c)) {
      atom(kNoChar);
    } else if (const std::vector<char32_t>* group = caseless_ ? case_groups().of(c) : nullptr) {
      u32 body;
      for (char32_t m : *group) body += class_char(m);
      atom(class_of(body, false));
    } else if (c < 0x80 && !is_digit(c) && !is_ascii_letter(c)) {
      if (c > 0x20 && c < 0x7F)
        atom(u32{U'\\', c});
      else
        atom(hex_escape(c));
    } else {
      atom(u32(1, c));
    }
  }

  // A back-reference; ignoring case, it compares by PCRE2's case folding (see the header).
  void backref(int g) {
    const std::string ref = "\\g{" + std::to_string(g) + "}";
    atom(ascii(caseless_ ? "(?i:" + ref + ")" : ref));
  }

  void quantifier(u32v q) {
    if (last_ == Last::none) fail("nothing to repeat", tok_);
    if (last_ == Last::quant_mod) fail("multiple repeat", tok_);
    if (last_ == Last::quant) {
      // "?" after a repeat makes it lazy, "+" possessive; anything else is a second repeat.
      if (q == U"?") {
        emit(q);
        last_ = Last::quant_mod;
        return;
      }
      if (q == U"+") {
        // X*+ is written (?>X*): PCRE2 10.42's JIT can report a capture of a possessive repeat
        // from an attempt that failed, outside the match; an atomic group is the same repeat
        // and is matched right.
        t_.out.insert(atom_at_, U"(?>");
        t_.src.insert(t_.src.begin() + static_cast<std::ptrdiff_t>(atom_at_), 3, t_.src[atom_at_]);
        emit(U")");
        last_ = Last::quant_mod;
        return;
      }
      fail("multiple repeat", tok_);
    }
    emit(q);
    last_ = Last::quant;
  }


  // "{" starts a repeat when it reads {m}, {m,}, {,n}, {m,n} or {,} (ASCII digits); otherwise it
  // is a literal brace, as in Python.
  void brace() {
    std::size_t j = i_ + 1;
    auto digits = [&](std::size_t& k) {
      std::size_t s = k;
      while (k < n_ && is_digit(p_[k])) ++k;
      return p_.substr(s, k - s);
    };
    u32v lo = digits(j), hi;
    if (j < n_ && p_[j] == U',') {
      ++j;
      hi = digits(j);
    } else {
      hi = lo;
    }
    if (j >= n_ || p_[j] != U'}' || (j == i_ + 1)) {
      ++i_;
      literal(U'{');
      return;
    }
    auto number = [&](u32v d) -> std::uint64_t {
      std::uint64_t v = 0;
      for (char32_t c : d) v = std::min<std::uint64_t>(v * 10 + (c - U'0'), 1ull << 40);
      return v;
    };
    const std::uint64_t mn = lo.empty() ? 0 : number(lo);
    if (!hi.empty() && number(hi) < mn) fail("min repeat greater than max repeat", tok_);
    if (mn > kMaxRepeat || (!hi.empty() && number(hi) > kMaxRepeat))
      fail("repeat count above " + std::to_string(kMaxRepeat) + " is not supported", tok_);
    std::string q = "{" + std::to_string(mn) + ",";
    if (!hi.empty()) q += std::to_string(number(hi));
    q += "}";
    i_ = j + 1;
    quantifier(ascii(q));
  }

  // Reads hex digits for \x, \u, \U (exactly `count` of them).
  char32_t hex_digits(std::size_t count, std::size_t esc_start) {
    std::uint32_t v = 0;
    std::size_t k = 0;
    for (; k < count && i_ < n_ && hex_value(p_[i_]) >= 0; ++k, ++i_) v = v * 16 + hex_value(p_[i_]);
    if (k != count)
      fail("incomplete escape " + text::to_utf8(p_.substr(esc_start, i_ - esc_start)), esc_start);
    if (v > 0x10FFFF)
      fail("bad escape " + text::to_utf8(p_.substr(esc_start, i_ - esc_start)), esc_start);
    return static_cast<char32_t>(v);
  }

  char32_t named_char(std::size_t esc_start) {
    if (i_ >= n_ || p_[i_] != U'{') fail("missing {", i_);
    const std::size_t close = p_.find(U'}', i_ + 1);
    if (close == u32v::npos) fail("missing }, unterminated name", i_ + 1);
    if (close == i_ + 1) fail("missing character name", i_ + 1);
    u32v name = p_.substr(i_ + 1, close - i_ - 1);
    std::string key;
    bool ok = true;
    for (char32_t c : name) {
      if (c >= 0x80) ok = false;
      key += static_cast<char>(text::ascii_upper(c));
    }
    UChar32 cp = -1;
    if (ok) {
      UErrorCode err = U_ZERO_ERROR;
      cp = u_charFromName(U_UNICODE_CHAR_NAME, key.c_str(), &err);
      if (U_FAILURE(err)) {
        err = U_ZERO_ERROR;
        cp = u_charFromName(U_CHAR_NAME_ALIAS, key.c_str(), &err);
        if (U_FAILURE(err)) cp = -1;
      }
    }
    if (cp < 0) fail("undefined character name '" + text::to_utf8(name) + "'", esc_start);
    i_ = close + 1;
    return static_cast<char32_t>(cp);
  }

  // Escapes that stand for one code point in and out of classes. Returns nullopt when c is
  // not one of them.
  std::optional<char32_t> char_escape(char32_t c, std::size_t esc_start) {
    switch (c) {
      case U'a': return 7;
      case U'f': return 12;
      case U'n': return 10;
      case U'r': return 13;
      case U't': return 9;
      case U'v': return 11;
      case U'x': return hex_digits(2, esc_start);
      case U'u': return hex_digits(4, esc_start);
      case U'U': return hex_digits(8, esc_start);
      case U'N': return named_char(esc_start);
      default: return std::nullopt;
    }
  }

  char32_t octal(char32_t first, std::size_t esc_start, std::size_t more) {
    std::uint32_t v = first - U'0';
    for (std::size_t k = 0; k < more && i_ < n_ && is_octal(p_[i_]); ++k) v = v * 8 + (p_[i_++] - U'0');
    if (v > 0377)
      fail("octal escape value " + text::to_utf8(p_.substr(esc_start, i_ - esc_start)) +
               " outside of range 0-0o377",
           esc_start);
    return static_cast<char32_t>(v);
  }

  void escape() {
    const std::size_t start = i_++;
    if (i_ >= n_) fail("bad escape (end of pattern)", start);
    const char32_t c = p_[i_++];
    auto anchor = [&](u32v s) {
      emit(s);
      last_ = Last::none;
      at_start_ = false;
    };
    switch (c) {
      case U'A': return anchor(U"\\A");
      case U'Z': return anchor(U"\\z");
      case U'b': return anchor(class_texts().boundary);
      // Python's \B never holds in an empty text; PCRE2's holds there.
      case U'B': return anchor(class_texts().not_boundary);
      case U'd': return atom(class_texts().atom[1]);
      case U'D': return atom(class_texts().not_atom[1]);
      case U'w': return atom(class_texts().atom[0]);
      case U'W': return atom(class_texts().not_atom[0]);
      case U's': return atom(u32(U"[") + u32(kSpaceBody) + U"]");
      case U'S': return atom(u32(U"[^") + u32(kSpaceBody) + U"]");
      case U'0': return literal(octal(c, start, 2));
      default: break;
    }
    if (c >= U'1' && c <= U'9') {
      // Octal escape (three octal digits) or a group reference, as Python reads them.
      if (i_ < n_ && is_digit(p_[i_])) {
        if (is_octal(c) && is_octal(p_[i_]) && i_ + 1 < n_ && is_octal(p_[i_ + 1])) {
          return literal(octal(c, start, 2));
        }
        ++i_;
      }
      const int g = static_cast<int>(*parse_number(p_.substr(start + 1, i_ - start - 1)));
      if (g > t_.groups) fail("invalid group reference " + std::to_string(g), start + 1);
      if (!closed_[g]) fail("cannot refer to an open group", start);
      return backref(g);
    }
    if (auto cp = char_escape(c, start)) return literal(*cp);
    if (c < 0x80 && is_ascii_letter(c)) fail(std::string("bad escape \\") + static_cast<char>(c), start);
    literal(c);
  }

  // A class item: a code point, or a set (\d \D \w \W \s), or \S.
  struct Item {
    enum Kind { cp, set, not_space } kind;
    char32_t value = 0;
    u32 text;
  };

  Item class_item() {
    const std::size_t start = i_;
    const char32_t c = p_[i_++];
    if (c != U'\\') return {Item::cp, c, {}};
    if (i_ >= n_) fail("unterminated character set", start);
    const char32_t e = p_[i_++];
    switch (e) {
      case U'd': return {Item::set, 0, class_texts().item[1]};
      case U'D': return {Item::set, 0, class_texts().not_item[1]};
      case U'w': return {Item::set, 0, class_texts().item[0]};
      case U'W': return {Item::set, 0, class_texts().not_item[0]};
      case U's': return {Item::set, 0, u32(kSpaceBody)};
      case U'S': return {Item::not_space, 0, {}};
      case U'b': return {Item::cp, 8, {}};
      default: break;
    }
    if (is_octal(e)) return {Item::cp, octal(e, start, 2), {}};
    if (is_digit(e)) fail(std::string("bad escape \\") + static_cast<char>(e), start);
    if (auto cp = char_escape(e, start)) return {Item::cp, *cp, {}};
    if (e < 0x80 && is_ascii_letter(e)) fail(std::string("bad escape \\") + static_cast<char>(e), start);
    return {Item::cp, e, {}};
  }

  static u32 class_char(char32_t c) {
    if (c < 0x80 && !is_digit(c) && !is_ascii_letter(c)) return hex_escape(c);
    return u32(1, c);
  }

  static void add_range(u32& body, char32_t lo, char32_t hi) {
    // No subject holds a surrogate: leave them out of ranges.
    if (is_surrogate(lo)) lo = 0xE000;
    if (is_surrogate(hi)) hi = 0xD7FF;
    if (lo > hi) return;
    if (lo <= 0xD7FF && hi >= 0xE000) {
      add_range(body, lo, 0xD7FF);
      add_range(body, 0xE000, hi);
      return;
    }
    body += class_char(lo);
    if (hi != lo) {
      body += U'-';
      body += class_char(hi);
    }
  }

  // A class from its body. PCRE2 turns a class of two characters that are each other's case
  // partners into one caseless character, which 10.42's JIT then fails to match for some
  // scripts outside the BMP (Old Hungarian, Medefaidrin): two such characters are written as
  // an alternative instead.
  static u32 class_of(const u32& body, bool negate) {
    if (!negate && body.size() == 2 && body[0] > 0xFFFF && body[1] > 0xFFFF)
      return u32(U"(?:") + body[0] + U"|" + body[1] + U")";
    return u32(U"[") + (negate ? U"^" : U"") + body + U"]";
  }

  // Ignoring case, a class holds every character of the case group of each of its characters.
  static void add_case_partners(u32& body, char32_t lo, char32_t hi) {
    case_groups().each_in(lo, hi, [&](const std::vector<char32_t>& group) {
      for (char32_t m : group)
        if (m < lo || m > hi) add_range(body, m, m);
    });
  }

  void klass() {
    const std::size_t open = i_++;
    bool negate = false;
    if (i_ < n_ && p_[i_] == U'^') {
      negate = true;
      ++i_;
    }
    u32 body;
    bool not_space = false;
    bool first = true;
    for (;;) {
      if (i_ >= n_) fail("unterminated character set", open);
      if (p_[i_] == U']' && !first) {
        ++i_;
        break;
      }
      first = false;
      const std::size_t item_start = i_;
      Item a = class_item();
      if (i_ + 1 < n_ && p_[i_] == U'-' && p_[i_ + 1] != U']') {
        ++i_;
        Item b = class_item();
        if (a.kind != Item::cp || b.kind != Item::cp || b.value < a.value)
          fail("bad character range " + text::to_utf8(p_.substr(item_start, i_ - item_start)),
               item_start);
        add_range(body, a.value, b.value);
        if (caseless_) add_case_partners(body, a.value, b.value);
        continue;
      }
      if (a.kind == Item::cp) {
        add_range(body, a.value, a.value);
        if (caseless_) add_case_partners(body, a.value, a.value);
      }
      else if (a.kind == Item::set)
        body += a.text;
      else
        not_space = true;
    }
    const u32 sp(kSpaceBody);
    if (!not_space) {
      if (body.empty())
        emit(negate ? kAnyChar : kNoChar);
      else
        emit(class_of(body, negate));
    } else if (!negate) {
      // [X\S] is X or not-space.
      emit(body.empty() ? U"[^" + sp + U"]" : U"(?:[" + body + U"]|[^" + sp + U"])");
    } else {
      // [^X\S] is white space that is not X.
      emit(body.empty() ? U"[" + sp + U"]" : U"(?:(?![" + body + U"])[" + sp + U"])");
    }
  }

  int new_group(std::size_t open) {
    const int g = ++t_.groups;
    closed_.push_back(false);
    t_.close_rank.push_back(0);
    stack_.push_back({open, g, verbose_, caseless_, t_.out.size()});
    return g;
  }

  void push_plain(std::size_t open, u32v text) {
    stack_.push_back({open, 0, verbose_, caseless_, t_.out.size()});
    emit(text);
    last_ = Last::none;
  }

  u32v read_until(char32_t end, const char* what, std::size_t from) {
    const std::size_t close = p_.find(end, i_);
    if (close == u32v::npos)
      fail(std::string("missing ") + static_cast<char>(end) + ", unterminated name", from);
    u32v name = p_.substr(i_, close - i_);
    if (name.empty()) fail(std::string("missing ") + what, from);
    i_ = close + 1;
    return name;
  }

  void open_group() {
    const std::size_t open = i_++;
    const bool was_start = at_start_ && first_branch_ && stack_.empty();
    at_start_ = false;
    if (i_ >= n_ || p_[i_] != U'?') {
      new_group(open);
      emit(U"(");
      last_ = Last::none;
      return;
    }
    ++i_;
    if (i_ >= n_) fail("unexpected end of pattern", i_);
    const char32_t c = p_[i_++];
    switch (c) {
      case U':':
        return push_plain(open, U"(?:");
      case U'=':
        return push_plain(open, U"(?=");
      case U'!':
        return push_plain(open, U"(?!");
      case U'>':
        return push_plain(open, U"(?>");
      case U'<':
        if (i_ < n_ && (p_[i_] == U'=' || p_[i_] == U'!')) {
          const char32_t d = p_[i_++];
          return push_plain(open, d == U'=' ? U"(?<=" : U"(?<!");
        }
        if (i_ >= n_) fail("unexpected end of pattern", i_);
        fail("unknown extension ?<" + text::to_utf8(p_.substr(i_, 1)), open + 1);
      case U'#': {
        const std::size_t close = p_.find(U')', i_);
        if (close == u32v::npos) fail("missing ), unterminated comment", open);
        i_ = close + 1;
        at_start_ = was_start;
        return;
      }
      case U'P': {
        if (i_ < n_ && p_[i_] == U'<') {
          ++i_;
          u32v name = read_until(U'>', "group name", i_);
          if (!is_identifier(name))
            fail("bad character in group name '" + text::to_utf8(name) + "'", i_ - name.size() - 1);
          std::string key = text::to_utf8(name);
          if (t_.index.count(key)) fail("redefinition of group name '" + key + "'", open);
          const int g = new_group(open);
          t_.index.emplace(key, g);
          t_.names.emplace_back(key, g);
          emit(U"(");
          last_ = Last::none;
          return;
        }
        if (i_ < n_ && p_[i_] == U'=') {
          ++i_;
          u32v name = read_until(U')', "group name", i_);
          std::string key = text::to_utf8(name);
          auto it = t_.index.find(key);
          if (!is_identifier(name)) fail("bad character in group name '" + key + "'", open);
          if (it == t_.index.end()) fail("unknown group name '" + key + "'", open);
          if (!closed_[it->second]) fail("cannot refer to an open group", open);
          return backref(it->second);
        }
        if (i_ >= n_) fail("unexpected end of pattern", i_);
        fail("unknown extension ?P" + text::to_utf8(p_.substr(i_, 1)), open + 1);
      }
      case U'(': {
        u32v cond = read_until(U')', "group name", i_);
        int g = -1;
        if (is_identifier(cond)) {
          auto it = t_.index.find(text::to_utf8(cond));
          if (it == t_.index.end())
            fail("unknown group name '" + text::to_utf8(cond) + "'", open);
          g = it->second;
        } else {
          auto num = parse_number(cond);
          if (!num) fail("bad character in group name '" + text::to_utf8(cond) + "'", open);
          if (*num == 0) fail("bad group number", open);
          g = static_cast<int>(*num);
          cond_refs_.emplace_back(g, open);
        }
        return push_plain(open, ascii("(?(" + std::to_string(g) + ")"));
      }
      default:
        break;
    }
    // Inline flags: (?aiLmsux), (?flags:...), (?flags-flags:...).
    const std::string all = "aiLmsuxt";
    auto known = [&](char32_t f) { return f < 0x80 && all.find(static_cast<char>(f)) != std::string::npos; };
    if (!(known(c) || c == U'-')) fail("unknown extension ?" + text::to_utf8(u32(1, c)), open + 1);
    unsigned add = 0, del = 0;
    auto bit = [&](char32_t f) -> unsigned {
      switch (f) {
        case U'i': return I;
        case U'm': return M;
        case U's': return S;
        case U'x': return X;
        case U'u': return 0;
        case U'L': fail("bad inline flags: cannot use 'L' flag with a str pattern", i_ - 1);
        default:
          fail(std::string("inline flag '") + static_cast<char>(f) + "' is not supported", i_ - 1);
      }
    };
    char32_t f = c;
    if (f != U'-') {
      for (;;) {
        add |= bit(f);
        if (i_ >= n_) fail("missing -, : or )", i_);
        f = p_[i_++];
        if (f == U')' || f == U'-' || f == U':') break;
        if (!known(f)) fail(u_isalpha(static_cast<UChar32>(f)) ? "unknown flag" : "missing -, : or )", i_ - 1);
      }
    }
    if (f == U')') {
      if (!was_start) fail("global flags not at the start of the expression", open);
      t_.flags |= add;
      if (add & I) caseless_ = true;
      if (add & M) t_.options |= PCRE2_MULTILINE;
      if (add & S) t_.options |= PCRE2_DOTALL;
      if (add & X) verbose_ = true;
      at_start_ = true;
      return;
    }
    if (f == U'-') {
      if (i_ >= n_) fail("missing flag", i_);
      f = p_[i_++];
      if (!known(f)) fail(u_isalpha(static_cast<UChar32>(f)) ? "unknown flag" : "missing flag", i_ - 1);
      for (;;) {
        if (f == U'u' || f == U'a' || f == U'L')
          fail("bad inline flags: cannot turn off flags 'a', 'u' and 'L'", i_ - 1);
        del |= bit(f);
        if (i_ >= n_) fail("missing :", i_);
        f = p_[i_++];
        if (f == U':') break;
        if (!known(f)) fail(u_isalpha(static_cast<UChar32>(f)) ? "unknown flag" : "missing :", i_ - 1);
      }
    }
    if (add & del) fail("bad inline flags: flag turned on and off", open);
    std::string on, off;
    for (auto [b, ch] : {std::pair{M, 'm'}, {S, 's'}}) {
      if (add & b) on += ch;
      if (del & b) off += ch;
    }
    stack_.push_back({open, 0, verbose_, caseless_, t_.out.size()});
    if (add & X) verbose_ = true;
    if (del & X) verbose_ = false;
    if (add & I) caseless_ = true;
    if (del & I) caseless_ = false;
    emit(ascii("(?" + on + (off.empty() ? "" : "-" + off) + ":"));
    last_ = Last::none;
  }

  void close_group() {
    if (stack_.empty()) fail("unbalanced parenthesis", i_);
    ++i_;
    const Frame fr = stack_.back();
    stack_.pop_back();
    verbose_ = fr.verbose;
    caseless_ = fr.caseless;
    if (fr.group) {
      closed_[fr.group] = true;
      t_.close_rank[fr.group] = ++closes_;
    }
    atom(U")");
    atom_at_ = fr.out_at;
  }
};

// Per-thread match state: a match context (limits, JIT stack) and reusable match data. A
// callback run between two matches may start other matches on the same thread; that is safe
// because every match copies its offsets out of the match data before returning.
struct ThreadState {
  pcre2_match_context* mctx = nullptr;
  pcre2_jit_stack* jit = nullptr;
  pcre2_match_data* md = nullptr;
  std::uint32_t pairs = 0;

  ThreadState() {
    mctx = pcre2_match_context_create(nullptr);
    if (!mctx) throw std::bad_alloc();
    pcre2_set_match_limit(mctx, kMatchLimit);
    pcre2_set_depth_limit(mctx, kDepthLimit);
    pcre2_set_heap_limit(mctx, kHeapLimitKiB);
    // Enough for 100,000-character subjects with backtracking groups; the address space is
    // reserved, pages are touched only as the stack grows.
    jit = pcre2_jit_stack_create(64 * 1024, 64 * 1024 * 1024, nullptr);
    if (jit) pcre2_jit_stack_assign(mctx, nullptr, jit);
  }
  ~ThreadState() {
    pcre2_match_data_free(md);
    pcre2_jit_stack_free(jit);
    pcre2_match_context_free(mctx);
  }
  ThreadState(const ThreadState&) = delete;
  ThreadState& operator=(const ThreadState&) = delete;

  pcre2_match_data* data(std::uint32_t need) {
    if (!md || pairs < need) {
      pcre2_match_data_free(md);
      pairs = std::max<std::uint32_t>(need, 16);
      md = pcre2_match_data_create(pairs, nullptr);
      if (!md) {
        pairs = 0;
        throw std::bad_alloc();
      }
    }
    return md;
  }
};

// The pointer lives in static TLS (cheap to reach from a shared library); the state itself is
// made on a thread's first match and freed when the thread ends.
__attribute__((tls_model("initial-exec"))) thread_local ThreadState* t_state = nullptr;

ThreadState& thread_state() {
  if (t_state) [[likely]]
    return *t_state;
  thread_local ThreadState ts;
  t_state = &ts;
  return ts;
}

std::string pcre2_message(int code) {
  PCRE2_UCHAR buf[256];
  const int n = pcre2_get_error_message(code, buf, 256);
  if (n < 0) return "error " + std::to_string(code);
  return text::to_utf8(u32v(reinterpret_cast<const char32_t*>(buf), static_cast<std::size_t>(n)));
}

// A parsed replacement template: literal pieces and group references.
struct Template {
  struct Piece {
    u32 text;
    int group = -1;  // -1 for a literal piece
  };
  std::vector<Piece> pieces;
};

}  // namespace

struct detail::Compiled {
  u32 pattern;
  std::string logger;  // hears of the first match-limit hit
  std::atomic<bool> warned{false};
  Translation tr;
  std::uint32_t options = 0;
  pcre2_code* code[3] = {nullptr, nullptr, nullptr};  // search, match, fullmatch
  bool jit[3] = {false, false, false};                // JIT code exists for code[k]
  std::once_flag once[2];

  ~Compiled() {
    for (auto* c : code) pcre2_code_free(c);
  }

  pcre2_code* compile(u32v pat, std::uint32_t extra, int* errcode, PCRE2_SIZE* erroffset) const {
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    if (!cc) throw std::bad_alloc();
    pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
    pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pat.data()), pat.size(),
                                  options | extra, errcode, erroffset, cc);
    pcre2_compile_context_free(cc);
    if (c) pcre2_jit_compile(c, PCRE2_JIT_COMPLETE);  // without JIT the interpreter runs
    return c;
  }

  int group_index(std::string_view name) const {
    auto it = tr.index.find(std::string(name));
    return it == tr.index.end() ? -1 : it->second;
  }

  static bool has_jit(const pcre2_code* c) {
    std::size_t size = 0;
    return c && pcre2_pattern_info(c, PCRE2_INFO_JITSIZE, &size) == 0 && size > 0;
  }

  // The anchored variants are compiled on first use; should that fail, the search code runs
  // with match-time anchoring instead (interpreted).
  pcre2_code* variant(int k) {
    std::call_once(once[k - 1], [&] {
      int err = 0;
      PCRE2_SIZE off = 0;
      if (k == 1) {
        code[1] = compile(tr.out, PCRE2_ANCHORED, &err, &off);
      } else {
        u32 full = U"(?:" + tr.out + U")\\z";
        code[2] = compile(full, PCRE2_ANCHORED, &err, &off);
      }
      jit[k] = has_jit(code[k]);
    });
    return code[k];
  }
};

Regex::Regex(u32v pattern, unsigned flags, std::string_view logger)
    : impl_(std::make_unique<detail::Compiled>()) {
  if (flags & ~(I | M | S | X)) throw error("unknown flags " + std::to_string(flags), 0);
  impl_->pattern = u32(pattern);
  impl_->logger = std::string(logger);
  impl_->tr = Translator(pattern, flags).run();
  auto& tr = impl_->tr;
  std::uint32_t opts = PCRE2_UTF | PCRE2_UCP | PCRE2_ALT_CIRCUMFLEX | PCRE2_NO_UTF_CHECK | tr.options;
  if (flags & M) opts |= PCRE2_MULTILINE;
  if (flags & S) opts |= PCRE2_DOTALL;
  impl_->options = opts;
  int err = 0;
  PCRE2_SIZE off = 0;
  impl_->code[0] = impl_->compile(tr.out, 0, &err, &off);
  if (!impl_->code[0]) {
    std::size_t at = tr.src.empty() ? 0 : tr.src[std::min<std::size_t>(off, tr.src.size() - 1)];
    throw error(pcre2_message(err) + " at position " + std::to_string(at) + " in the pattern " +
                    describe(pattern),
                at);
  }
  impl_->jit[0] = detail::Compiled::has_jit(impl_->code[0]);
}

Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

Regex Regex::utf8(std::string_view pattern, unsigned flags, std::string_view logger) {
  return Regex(text::from_utf8(pattern, text::Errors::strict), flags, logger);
}

void Regex::check_text(u32v s) {
  // Branch-free so that it vectorizes: about a tenth of a nanosecond per character.
  std::uint32_t bad = 0;
  for (char32_t c : s) {
    const auto v = static_cast<std::uint32_t>(c);
    bad |= static_cast<std::uint32_t>(v - 0xD800u < 0x800u) | static_cast<std::uint32_t>(v > 0x10FFFFu);
  }
  if (bad) throw std::invalid_argument("text holds a lone surrogate or a value above U+10FFFF");
}

int Regex::groups() const { return impl_->tr.groups; }
int Regex::group_index(std::string_view name) const { return impl_->group_index(name); }
const std::vector<std::pair<std::string, int>>& Regex::group_names() const {
  return impl_->tr.names;
}
u32v Regex::pattern() const { return impl_->pattern; }
unsigned Regex::flags() const { return impl_->tr.flags; }

void Match::throw_no_group(int g) {
  throw std::out_of_range("no such group: " + std::to_string(g));
}

int Match::group_index(std::string_view name) const { return re_->group_index(name); }

const std::vector<std::pair<std::string, int>>& Match::group_names() const {
  return re_->tr.names;
}

u32v Match::group(std::string_view name) const {
  const int g = re_->group_index(name);
  if (g < 0) throw std::out_of_range("no such group: '" + std::string(name) + "'");
  return group(g);
}


namespace {

// A pattern that stopped at a limit is named by a digest of its text, never the text itself
// (many of the library's patterns are sealed).
void warn_limit(const detail::Compiled& c, int rc, std::size_t subject) {
  std::uint32_t h = 2166136261u;  // FNV-1a over the code points
  for (char32_t ch : c.pattern) h = (h ^ static_cast<std::uint32_t>(ch)) * 16777619u;
  char id[9];
  std::snprintf(id, sizeof id, "%08x", h);
  const char* what = rc == PCRE2_ERROR_MATCHLIMIT   ? "match limit"
                     : rc == PCRE2_ERROR_DEPTHLIMIT ? "depth limit"
                                                    : "memory limit";
  log::emit(c.logger, log::Level::warning,
            "regular expression " + std::string(id) + " (" + std::to_string(c.pattern.size()) +
                " characters) stopped at its " + what + " on a text of " +
                std::to_string(subject) +
                " characters and counts as no match there; it backtracks too much "
                "(reported once per pattern)");
}

}  // namespace

std::optional<Match> Regex::run_(u32v s, std::size_t pos, std::size_t endpos, Mode mode,
                                 bool notempty_atstart) const {
  const std::size_t n = s.size();
  if (pos > n) pos = n;
  if (endpos > n) endpos = n;
  if (pos > endpos) return std::nullopt;

  pcre2_code* code = impl_->code[0];
  bool jit = impl_->jit[0];
  std::uint32_t opts = PCRE2_NO_UTF_CHECK;
  if (notempty_atstart) opts |= PCRE2_NOTEMPTY_ATSTART;
  if (mode != Mode::search) {
    const int k = mode == Mode::match ? 1 : 2;
    if (pcre2_code* v = impl_->variant(k)) {
      code = v;
      jit = impl_->jit[k];
    } else {
      opts |= PCRE2_ANCHORED | (mode == Mode::full ? PCRE2_ENDANCHORED : 0);
      jit = false;
    }
  }
  const int ng = impl_->tr.groups;
  ThreadState& ts = thread_state();
  pcre2_match_data* md = ts.data(static_cast<std::uint32_t>(ng + 1));
  static const char32_t kEmpty[1] = {0};
  auto subject = reinterpret_cast<PCRE2_SPTR>(s.data() ? s.data() : kEmpty);
  // pcre2_jit_match is the fast path that skips pcre2_match's checks; our options are all ones
  // JIT supports, and the subject was checked once by the caller.
  int rc = jit ? pcre2_jit_match(code, subject, endpos, pos, opts, md, ts.mctx)
               : pcre2_match(code, subject, endpos, pos, opts, md, ts.mctx);
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
    rc = pcre2_match(code, subject, endpos, pos, opts | PCRE2_NO_JIT, md, ts.mctx);
  if (rc < 0) {
    switch (rc) {
      case PCRE2_ERROR_NOMATCH:
        return std::nullopt;
      case PCRE2_ERROR_MATCHLIMIT:
      case PCRE2_ERROR_DEPTHLIMIT:
      case PCRE2_ERROR_HEAPLIMIT:
      case PCRE2_ERROR_JIT_STACKLIMIT:
        if (!impl_->warned.exchange(true, std::memory_order_relaxed))
          warn_limit(*impl_, rc, s.size());
        return std::nullopt;
      case PCRE2_ERROR_NOMEMORY:
        throw std::bad_alloc();
      default:
        throw error("matching failed: " + pcre2_message(rc), 0);
    }
  }
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  Match m;
  m.re_ = impl_.get();
  m.subject_ = s;
  const std::size_t nspans = 2 * static_cast<std::size_t>(ng + 1);
  m.spans_.resize_for_write(nspans);
  const int filled = std::min(rc, ng + 1);
  const std::size_t nfilled = 2 * static_cast<std::size_t>(filled);
  for (std::size_t k = 0; k < nfilled; k += 2) {
    const bool set = ov[k] != PCRE2_UNSET;
    m.spans_[k] = set ? static_cast<std::ptrdiff_t>(ov[k]) : -1;
    m.spans_[k + 1] = set ? static_cast<std::ptrdiff_t>(ov[k + 1]) : -1;
  }
  for (std::size_t k = nfilled; k < nspans; ++k) m.spans_[k] = -1;
  // lastindex: the group that closed last; of groups ending at the same offset, the one whose
  // ")" stands last (an enclosing group closes after the groups inside it).
  const auto& rank = impl_->tr.close_rank;
  int best = -1;
  for (int g = 1; g < filled; ++g) {
    if (m.spans_[2 * g] < 0) continue;
    if (best < 0 || m.spans_[2 * g + 1] > m.spans_[2 * best + 1] ||
        (m.spans_[2 * g + 1] == m.spans_[2 * best + 1] && rank[g] > rank[best]))
      best = g;
  }
  m.lastindex_ = best;
  return m;
}

Subject::Subject(u32v s) : s_(s) { Regex::check_text(s); }

std::optional<Match> Regex::match(Subject s, std::size_t pos, std::size_t endpos) const {
  return run_(s.view(), pos, endpos, Mode::match, false);
}
std::optional<Match> Regex::fullmatch(Subject s, std::size_t pos, std::size_t endpos) const {
  return run_(s.view(), pos, endpos, Mode::full, false);
}
std::optional<Match> Regex::search(Subject s, std::size_t pos, std::size_t endpos) const {
  return run_(s.view(), pos, endpos, Mode::search, false);
}

std::vector<Match> Regex::finditer(Subject s, std::size_t pos, std::size_t endpos) const {
  std::vector<Match> out;
  each(s, [&](const Match& m) { out.push_back(m); }, pos, endpos);
  return out;
}

std::vector<std::vector<u32>> Regex::findall(Subject s, std::size_t pos, std::size_t endpos) const {
  std::vector<std::vector<u32>> out;
  const int ng = groups();
  each(
      s,
      [&](const Match& m) {
        std::vector<u32> row;
        if (ng == 0) {
          row.emplace_back(m.group(0));
        } else {
          for (int g = 1; g <= ng; ++g) row.emplace_back(m.group(g));
        }
        out.push_back(std::move(row));
      },
      pos, endpos);
  return out;
}

std::size_t Regex::count(Subject s) const {
  std::size_t n = 0;
  each(s, [&](const Match&) { ++n; });
  return n;
}

namespace {

// Python's template parser (re._parser.parse_template) for a pattern with `groups` groups.
Template parse_template(u32v repl, const detail::Compiled& re) {
  Template t;
  u32 lit;
  auto flush = [&] {
    if (!lit.empty()) t.pieces.push_back({std::move(lit), -1});
    lit.clear();
  };
  auto fail = [&](const std::string& msg, std::size_t at) -> void {
    throw error(msg + " at position " + std::to_string(at) + " in the replacement " +
                    describe(repl),
                at);
  };
  auto add_group = [&](std::size_t g, std::size_t at) {
    if (g > static_cast<std::size_t>(re.tr.groups))
      fail("invalid group reference " + std::to_string(g), at);
    flush();
    t.pieces.push_back({{}, static_cast<int>(g)});
  };
  const std::size_t n = repl.size();
  std::size_t i = 0;
  while (i < n) {
    const char32_t c = repl[i];
    if (c != U'\\') {
      lit += c;
      ++i;
      continue;
    }
    const std::size_t start = i++;
    if (i >= n) fail("bad escape (end of pattern)", start);
    const char32_t e = repl[i++];
    if (e == U'g') {
      if (i >= n || repl[i] != U'<') fail("missing <", i);
      const std::size_t close = repl.find(U'>', i + 1);
      if (close == u32v::npos) fail("missing >, unterminated name", i + 1);
      u32v name = repl.substr(i + 1, close - i - 1);
      if (name.empty()) fail("missing group name", i + 1);
      i = close + 1;
      if (is_identifier(name)) {
        const int g = re.group_index(text::to_utf8(name));
        if (g < 0) fail("unknown group name '" + text::to_utf8(name) + "'", start);
        add_group(static_cast<std::size_t>(g), start);
      } else {
        auto num = parse_number(name);
        if (!num) fail("bad character in group name '" + text::to_utf8(name) + "'", start);
        add_group(*num, start);
      }
    } else if (e == U'0') {
      std::uint32_t v = 0;
      for (int k = 0; k < 2 && i < n && is_octal(repl[i]); ++k) v = v * 8 + (repl[i++] - U'0');
      lit += static_cast<char32_t>(v & 0xFF);
    } else if (is_digit(e)) {
      if (i < n && is_digit(repl[i])) {
        if (is_octal(e) && is_octal(repl[i]) && i + 1 < n && is_octal(repl[i + 1])) {
          const std::uint32_t v = (e - U'0') * 64 + (repl[i] - U'0') * 8 + (repl[i + 1] - U'0');
          if (v > 0377) fail("octal escape value outside of range 0-0o377", start);
          lit += static_cast<char32_t>(v);
          i += 2;
          continue;
        }
        add_group(static_cast<std::size_t>((e - U'0') * 10 + (repl[i] - U'0')), start);
        ++i;
      } else {
        add_group(static_cast<std::size_t>(e - U'0'), start);
      }
    } else {
      switch (e) {
        case U'a': lit += U'\a'; break;
        case U'b': lit += U'\b'; break;
        case U'f': lit += U'\f'; break;
        case U'n': lit += U'\n'; break;
        case U'r': lit += U'\r'; break;
        case U't': lit += U'\t'; break;
        case U'v': lit += U'\v'; break;
        case U'\\': lit += U'\\'; break;
        default:
          if (e < 0x80 && is_ascii_letter(e))
            fail(std::string("bad escape \\") + static_cast<char>(e), start);
          // Python keeps an unknown escape of a non-letter as it stands, backslash included.
          lit += U'\\';
          lit += e;
      }
    }
  }
  flush();
  return t;
}

void expand_into(u32& out, const Template& t, const Match& m) {
  for (const auto& p : t.pieces) {
    if (p.group < 0)
      out += p.text;
    else
      out += m.group(p.group);  // a group that took no part gives ""
  }
}

// Python's sub loop: the text between matches is kept and put(out, m) appends the replacement
// of each match; at most `count` replacements (0: all). Returns the text and the number made.
template <class Put>
std::pair<u32, std::size_t> replace_matches(const Regex& re, Subject subject, std::size_t count,
                                            Put put) {
  const u32v s = subject.view();
  u32 out;
  out.reserve(s.size());  // most replacements keep the text's size: grow it once, not by doubling
  std::size_t n = 0, last = 0;
  re.each(subject, [&](const Match& m) {
    out.append(s.substr(last, m.start() - last));
    put(out, m);
    last = m.end();
    ++n;
    return !(count && n >= count);
  });
  out.append(s.substr(last));
  return {std::move(out), n};
}

}  // namespace

u32 Match::expand(u32v repl) const {
  const Template t = parse_template(repl, *re_);
  u32 out;
  expand_into(out, t, *this);
  return out;
}

u32 Regex::expand(const Match& m, u32v repl) const { return m.expand(repl); }

std::pair<u32, std::size_t> Regex::subn(const std::function<u32(const Match&)>& repl, Subject s,
                                        std::size_t count) const {
  return replace_matches(*this, s, count, [&](u32& out, const Match& m) { out += repl(m); });
}

std::pair<u32, std::size_t> Regex::subn(u32v repl, Subject s, std::size_t count) const {
  const Template t = parse_template(repl, *impl_);
  return replace_matches(*this, s, count,
                         [&](u32& out, const Match& m) { expand_into(out, t, m); });
}

u32 Regex::sub(u32v repl, Subject s, std::size_t count) const { return subn(repl, s, count).first; }
u32 Regex::sub(const std::function<u32(const Match&)>& repl, Subject s, std::size_t count) const {
  return subn(repl, s, count).first;
}

std::vector<std::optional<u32v>> Regex::split_views(Subject subject, std::size_t maxsplit) const {
  const u32v s = subject.view();
  std::vector<std::optional<u32v>> out;
  std::size_t n = 0, last = 0;
  const int ng = groups();
  each(subject, [&](const Match& m) {
    out.emplace_back(s.substr(last, m.start() - last));
    for (int g = 1; g <= ng; ++g) {
      if (m.matched(g))
        out.emplace_back(m.group(g));
      else
        out.emplace_back(std::nullopt);
    }
    last = m.end();
    ++n;
    return !(maxsplit && n >= maxsplit);
  });
  out.emplace_back(s.substr(last));
  return out;
}

std::vector<std::optional<u32>> Regex::split(Subject s, std::size_t maxsplit) const {
  std::vector<std::optional<u32>> out;
  for (const auto& v : split_views(s, maxsplit)) {
    if (v)
      out.emplace_back(u32(*v));
    else
      out.emplace_back(std::nullopt);
  }
  return out;
}

namespace {

// Bounds of a pattern text: sums and products that saturate at kUnbounded.
constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

std::size_t mul(std::size_t a, std::size_t b) {
  if (a == 0 || b == 0) return 0;
  if (a == kUnbounded || b == kUnbounded || a > kUnbounded / b) return kUnbounded;
  return a * b;
}
std::size_t add(std::size_t a, std::size_t b) {
  if (a == kUnbounded || b == kUnbounded || a > kUnbounded - b) return kUnbounded;
  return a + b;
}

}  // namespace

// A small reader of the pattern syntax that computes the longest possible match. It gives up
// (nullopt) on anything it does not know for sure.
std::optional<TailReach> tail_reach(u32v p) {
  struct Frame {
    std::size_t best = 0;  // longest finished alternative
    std::size_t cur = 0;   // current alternative
    int kind = 0;          // 0 group, 1 look-ahead, 2 look-behind
  };
  std::vector<Frame> stack(1);
  std::size_t behind = 0;     // the longest look-behind
  std::size_t last_atom = 0;  // length of the atom a quantifier would apply to
  bool have_atom = false;
  bool last_top_is_end = false;  // the last thing at the top level was \Z
  const std::size_t n = p.size();
  std::size_t i = 0;
  auto atom = [&](std::size_t len) {
    stack.back().cur = add(stack.back().cur, len);
    last_atom = len;
    have_atom = true;
    if (stack.size() == 1) last_top_is_end = false;
  };
  auto zero = [&] {  // an assertion: nothing to repeat
    have_atom = false;
    if (stack.size() == 1) last_top_is_end = false;
  };
  while (i < n) {
    const char32_t c = p[i];
    if (c == U'\\') {
      if (i + 1 >= n) return std::nullopt;
      const char32_t e = p[i + 1];
      i += 2;
      if (e == U'A' || e == U'G') return std::nullopt;
      if (text::is_ascii_digit(e)) return std::nullopt;  // back-reference or octal: give up
      if (e == U'Z' || e == U'z') {
        zero();
        if (stack.size() == 1) last_top_is_end = true;
        continue;
      }
      if (e == U'b' || e == U'B') {
        zero();
        behind = std::max<std::size_t>(behind, 1);  // reads the character before
        continue;
      }
      if (e == U'N') {  // \N{NAME}
        if (i >= n || p[i] != U'{') return std::nullopt;
        const std::size_t close = p.find(U'}', i);
        if (close == u32v::npos) return std::nullopt;
        i = close + 1;
      } else if (e == U'u') {
        i += 4;
      } else if (e == U'U') {
        i += 8;
      } else if (e == U'x') {
        i += 2;
      }
      if (i > n) return std::nullopt;
      atom(1);
      continue;
    }
    if (c == U'[') {
      std::size_t j = i + 1;
      if (j < n && p[j] == U'^') ++j;
      if (j < n && p[j] == U']') ++j;
      while (j < n && p[j] != U']') j += (p[j] == U'\\') ? 2 : 1;
      if (j >= n) return std::nullopt;
      i = j + 1;
      atom(1);
      continue;
    }
    if (c == U'(') {
      Frame f;
      std::size_t j = i + 1;
      if (j < n && p[j] == U'?') {
        const u32v rest = p.substr(j + 1);
        if (rest.starts_with(U":")) {
          j += 2;
        } else if (rest.starts_with(U"P<")) {
          const std::size_t close = p.find(U'>', j);
          if (close == u32v::npos) return std::nullopt;
          j = close + 1;
        } else if (rest.starts_with(U"=") || rest.starts_with(U"!")) {
          f.kind = 1;
          j += 2;
        } else if (rest.starts_with(U"<=") || rest.starts_with(U"<!")) {
          f.kind = 2;
          j += 3;
        } else {
          return std::nullopt;  // flags, comments, named back-references, conditionals: give up
        }
      }
      stack.push_back(f);
      have_atom = false;
      i = j;
      continue;
    }
    if (c == U')') {
      if (stack.size() == 1) return std::nullopt;
      Frame f = stack.back();
      stack.pop_back();
      const std::size_t len = std::max(f.best, f.cur);
      ++i;
      if (f.kind == 2) behind = std::max(behind, len);
      if (f.kind != 0) {
        zero();
      } else {
        atom(len);
      }
      continue;
    }
    if (c == U'|') {
      if (stack.size() == 1) return std::nullopt;  // a top-level alternative need not reach the end
      Frame& f = stack.back();
      f.best = std::max(f.best, f.cur);
      f.cur = 0;
      have_atom = false;
      ++i;
      continue;
    }
    if (c == U'*' || c == U'+') return std::nullopt;
    if (c == U'?') {
      ++i;
      if (i < n && (p[i] == U'?' || p[i] == U'+')) ++i;
      have_atom = false;
      continue;
    }
    if (c == U'{') {
      std::size_t j = i + 1, lo = 0, hi = 0;
      bool any = false;
      while (j < n && text::is_ascii_digit(p[j])) lo = lo * 10 + (p[j++] - U'0'), any = true;
      hi = lo;
      if (j < n && p[j] == U',') {
        ++j;
        bool any_hi = false;
        hi = 0;
        while (j < n && text::is_ascii_digit(p[j])) hi = hi * 10 + (p[j++] - U'0'), any_hi = true;
        if (!any_hi) return std::nullopt;  // {n,}: unbounded
        any = true;
      }
      if (!any || j >= n || p[j] != U'}') {  // a literal "{"
        atom(1);
        ++i;
        continue;
      }
      if (!have_atom) return std::nullopt;
      // The atom is already counted once; count it up to hi times.
      Frame& f = stack.back();
      if (hi == 0) return std::nullopt;
      f.cur = add(f.cur, mul(last_atom, hi - 1));
      i = j + 1;
      if (i < n && (p[i] == U'?' || p[i] == U'+')) ++i;
      have_atom = false;
      continue;
    }
    if (c == U'^') return std::nullopt;
    if (c == U'$') {
      zero();
      ++i;
      continue;
    }
    atom(1);  // a literal or "."
    ++i;
  }
  if (stack.size() != 1 || !last_top_is_end) return std::nullopt;
  const std::size_t len = std::max(stack[0].best, stack[0].cur);
  if (len == kUnbounded || behind == kUnbounded) return std::nullopt;
  return TailReach{len, behind};
}

std::optional<TailReach> Regex::tail_reach() const {
  if (impl_->tr.flags & X) return std::nullopt;  // white space and comments: not read
  return vx::re::tail_reach(impl_->pattern);
}

u32 escape(u32v s) {
  static constexpr std::u32string_view special = U"()[]{}?*+-|^$\\.&~# \t\n\r\v\f";
  u32 out;
  out.reserve(s.size());
  for (char32_t c : s) {
    if (special.find(c) != std::u32string_view::npos) out += U'\\';
    out += c;
  }
  return out;
}

}  // namespace vx::re
