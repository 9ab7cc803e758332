/*
 * Gives Python str behaviour over UTF-32: stripping, white-space and separator splitting, line
 * splitting, joining, content counting, widening of fixed-width code units, and UTF-8 decoding and
 * encoding. The strip functions and lines return views into their argument, so the argument must
 * outlive them; split, splitlines and join copy into new strings.
 */
#include "core/text.hpp"

#include <stdexcept>

namespace vx::text {

namespace {
// Linear scan of chars; an empty chars set matches nothing, so the stripping overloads then return
// s unchanged.
bool in(u32v chars, char32_t c) noexcept { return chars.find(c) != u32v::npos; }
}  // namespace

u32v lstrip(u32v s) noexcept {
  std::size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  return s.substr(i);
}
u32v rstrip(u32v s) noexcept {
  std::size_t n = s.size();
  while (n > 0 && is_space(s[n - 1])) --n;
  return s.substr(0, n);
}
u32v strip(u32v s) noexcept { return rstrip(lstrip(s)); }
// Each leading character is tested on its own against the set, not chars as a whole prefix, as in
// Python's strip(chars).
u32v lstrip(u32v s, u32v chars) noexcept {
  std::size_t i = 0;
  while (i < s.size() && in(chars, s[i])) ++i;
  return s.substr(i);
}
u32v rstrip(u32v s, u32v chars) noexcept {
  std::size_t n = s.size();
  while (n > 0 && in(chars, s[n - 1])) --n;
  return s.substr(0, n);
}
u32v strip(u32v s, u32v chars) noexcept { return rstrip(lstrip(s, chars), chars); }

// A negative maxsplit means no limit. Example: split(U"  a b  ", 1) skips to i = 2, emits "a",
// skips to i = 4, finds one piece already out, and keeps "b  " whole.
std::vector<u32> split(u32v s, std::ptrdiff_t maxsplit) {
  std::vector<u32> out;
  std::size_t i = 0, n = s.size();
  while (true) {
    while (i < n && is_space(s[i])) ++i;
    if (i >= n) break;
    if (maxsplit >= 0 && static_cast<std::ptrdiff_t>(out.size()) == maxsplit) {
      // Python keeps the remainder as it stands, trailing white space included.
      out.emplace_back(s.substr(i));
      break;
    }
    std::size_t j = i;
    while (j < n && !is_space(s[j])) ++j;
    out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Example: split(U"a,,b", U",") gives "a", "", "b". An empty s still gives one empty piece, and
// maxsplit 0 gives s itself.
std::vector<u32> split(u32v s, u32v sep, std::ptrdiff_t maxsplit) {
  if (sep.empty()) throw std::invalid_argument("empty separator");
  std::vector<u32> out;
  std::size_t start = 0;
  while (maxsplit < 0 || static_cast<std::ptrdiff_t>(out.size()) < maxsplit) {
    std::size_t at = s.find(sep, start);
    if (at == u32v::npos) break;
    out.emplace_back(s.substr(start, at - start));
    start = at + sep.size();
  }
  out.emplace_back(s.substr(start));
  return out;
}

// A trailing break adds no empty line, so U"a\n" gives {"a"} and an empty s gives an empty vector.
std::vector<u32> splitlines(u32v s, bool keepends) {
  std::vector<u32> out;
  std::size_t i = 0, n = s.size();
  while (i < n) {
    std::size_t j = i;
    while (j < n && !is_line_break(s[j])) ++j;
    std::size_t eol = j;
    if (j < n) {
      // "\r\n" is one break of two code points; a lone "\r" or any other break is one.
      eol = (s[j] == U'\r' && j + 1 < n && s[j + 1] == U'\n') ? j + 2 : j + 1;
    }
    out.emplace_back(s.substr(i, (keepends ? eol : j) - i));
    i = eol;
  }
  return out;
}

std::vector<u32v> lines(u32v s) {
  std::vector<u32v> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(U'\n', start);
    if (at == u32v::npos) break;
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
  out.push_back(s.substr(start));
  return out;
}

template <class V>
static u32 join_impl(u32v sep, const std::vector<V>& parts) {
  // The exact length is summed first so that the output is allocated once.
  std::size_t total = 0;
  for (const auto& p : parts) total += p.size();
  if (!parts.empty()) total += sep.size() * (parts.size() - 1);
  u32 out;
  out.reserve(total);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out.append(sep);
    out.append(parts[k]);
  }
  return out;
}
u32 join(u32v sep, const std::vector<u32>& parts) { return join_impl(sep, parts); }
u32 join(u32v sep, const std::vector<u32v>& parts) { return join_impl(sep, parts); }

std::size_t content_count(u32v s) noexcept {
  std::size_t k = 0;
  for (char32_t c : s) k += is_content(c);
  return k;
}
bool has_han(u32v s) noexcept {
  for (char32_t c : s)
    if (is_han(c)) return true;
  return false;
}

bool widen(const unsigned char* in, std::size_t n, char32_t* out) noexcept {
  // Each byte is taken as a code point of the same value, and no surrogate can occur.
  for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
  return false;
}
bool widen(const char16_t* in, std::size_t n, char32_t* out) noexcept {
  char16_t seen = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = in[i];
    // The mask test holds for 0xD800 to 0xDFFF, both halves, and accumulating by OR keeps the loop
    // free of branches.
    seen |= static_cast<char16_t>((in[i] & 0xF800) == 0xD800);
  }
  return seen != 0;
}
bool widen(const char32_t* in, std::size_t n, char32_t* out) noexcept {
  char32_t seen = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = in[i];
    seen |= static_cast<char32_t>((in[i] & 0xFFFFF800u) == 0xD800u);
  }
  return seen != 0;
}

// Invalid input is handled per maximal invalid subpart: strict throws with its byte offset,
// replace adds one U+FFFD, and ignore drops it.
u32 from_utf8(std::string_view b, Errors errors) {
  u32 out;
  out.reserve(b.size());
  std::size_t i = 0, n = b.size();
  auto bad = [&](std::size_t at) {
    if (errors == Errors::strict)
      throw std::invalid_argument("invalid UTF-8 at byte " + std::to_string(at));
    if (errors == Errors::replace) out.push_back(0xFFFD);
  };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;
    // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF take the else branch as invalid, since 0xC0 and
    // 0xC1 could only begin overlong forms.
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      cp = c & 0x0F;
      // Narrowing the first continuation byte rejects overlong forms for 0xE0 and 0xF0, and caps
      // 0xF4 at U+10FFFF.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      bad(i);
      ++i;
      continue;
    }
    // Maximal subpart rule: consume valid continuation bytes; stop at the first invalid one.
    std::size_t j = i + 1;
    int k = 0;
    for (; k < need && j < n; ++k, ++j) {
      unsigned char d = static_cast<unsigned char>(b[j]);
      unsigned char l = (k == 0) ? lo : 0x80, h = (k == 0) ? hi : 0xBF;
      if (d < l || d > h) break;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (k == need) {
      out.push_back(cp);
    } else {
      bad(i);
    }
    // Valid continuation bytes consumed before a failure belong to the bad subpart, and the
    // failing byte is read afresh. Example: E2 82 41 gives one U+FFFD for E2 82, then 'A'. A
    // sequence cut off at the end is bad the same way.
    i = j;
  }
  return out;
}

std::string to_utf8(u32v s) {
  std::string out;
  // Three bytes per code point is a guess; text with many four-byte characters may still
  // reallocate.
  out.reserve(s.size() * 3);
  for (char32_t c : s) {
    // The byte count follows the value alone. Example: U+20AC gives 0xE0 | 2, 0x80 | 0x02 and 0x80
    // | 0x2C, that is E2 82 AC.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace vx::text
