// Text machinery over UTF-32 (code points), with Python's str semantics.
//
// Every offset and length here counts code points. Functions are pure and thread-safe.
//   is_space(c)         Python's str.isspace for one character (the library's white-space set:
//                       U+0009-000D, U+001C-001F, U+0020, U+0085, U+00A0, U+1680, U+2000-200A,
//                       U+2028, U+2029, U+202F, U+205F, U+3000).
//   strip/lstrip/rstrip str.strip() / str.strip(chars): views into the argument, O(n).
//   split(s)            str.split(): runs of white space, no empty pieces.
//   split(s, sep, max)  str.split(sep, maxsplit): empty pieces kept; sep must be non-empty.
//   splitlines(s, k)    str.splitlines(keepends): Python's line-break set (\n \r \r\n \v \f
//                       \x1c \x1d \x1e \x85 \u2028 \u2029).
//   lines(s)            the library's line rule: split at "\n" only, empty pieces kept
//                       (n line feeds give n + 1 lines; "" gives one empty line).
//   join(sep, parts)    str.join.
//   is_han(c)           a Han character for matching: U+3400-4DBF or U+4E00-9FFF.
//   is_content_han(c)   a Han character that counts as content: U+4E00-9FFF.
//   is_content(c)       a content character: U+4E00-9FFF, ASCII letter or digit.
//   is_ascii_digit / is_ascii_letter / is_ascii_alnum, ascii_lower / ascii_upper: the ASCII
//                       helpers; every module uses these (no module keeps its own).
// These are the library's one definition of each: no module writes its own ranges.
//   content_count(s)    number of content characters.
//   from_utf8 / to_utf8 conversions; from_utf8 decodes like bytes.decode("utf-8", errors)
//                       with errors "replace" (one U+FFFD per maximal invalid subpart),
//                       "ignore", or "strict" (throws std::invalid_argument).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx::text {

using u32 = std::u32string;
using u32v = std::u32string_view;

constexpr bool is_space(char32_t c) noexcept {
  if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

constexpr bool is_ascii_digit(char32_t c) noexcept { return c >= U'0' && c <= U'9'; }
constexpr bool is_ascii_letter(char32_t c) noexcept {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}
constexpr bool is_ascii_alnum(char32_t c) noexcept {
  return is_ascii_digit(c) || is_ascii_letter(c);
}
constexpr char32_t ascii_lower(char32_t c) noexcept {
  return (c >= U'A' && c <= U'Z') ? c + 32 : c;
}
constexpr char32_t ascii_upper(char32_t c) noexcept {
  return (c >= U'a' && c <= U'z') ? c - 32 : c;
}
constexpr bool is_content_han(char32_t c) noexcept { return c >= 0x4E00 && c <= 0x9FFF; }
constexpr bool is_han(char32_t c) noexcept {
  return (c >= 0x3400 && c <= 0x4DBF) || is_content_han(c);
}
constexpr bool is_content(char32_t c) noexcept { return is_content_han(c) || is_ascii_alnum(c); }
constexpr bool is_line_break(char32_t c) noexcept {
  return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D ||
         c == 0x1E || c == 0x85 || c == 0x2028 || c == 0x2029;
}

u32v strip(u32v s) noexcept;
u32v lstrip(u32v s) noexcept;
u32v rstrip(u32v s) noexcept;
u32v strip(u32v s, u32v chars) noexcept;
u32v lstrip(u32v s, u32v chars) noexcept;
u32v rstrip(u32v s, u32v chars) noexcept;

std::vector<u32> split(u32v s, std::ptrdiff_t maxsplit = -1);
std::vector<u32> split(u32v s, u32v sep, std::ptrdiff_t maxsplit = -1);
std::vector<u32> splitlines(u32v s, bool keepends = false);
std::vector<u32v> lines(u32v s);
u32 join(u32v sep, const std::vector<u32>& parts);
u32 join(u32v sep, const std::vector<u32v>& parts);

std::size_t content_count(u32v s) noexcept;
bool has_han(u32v s) noexcept;

// Widening of fixed-width code units into code points (the str caster's inner loops, kept in
// the optimised core). Return true when a surrogate code unit was seen.
bool widen(const unsigned char* in, std::size_t n, char32_t* out) noexcept;
bool widen(const char16_t* in, std::size_t n, char32_t* out) noexcept;
bool widen(const char32_t* in, std::size_t n, char32_t* out) noexcept;

enum class Errors { strict, replace, ignore };
u32 from_utf8(std::string_view bytes, Errors errors = Errors::replace);
std::string to_utf8(u32v s);
// Convenience for literals in C++ code: U"..." is preferred; this is for UTF-8 sources.
inline u32 u(std::string_view utf8) { return from_utf8(utf8, Errors::strict); }

}  // namespace vx::text
