// Character properties and case mappings with Python's str semantics, from ICU.
//
// Each per-character predicate answers what Python's str method answers for a one-character
// string; the string forms answer what the str method answers for the whole string (false for
// the empty string, as Python does). The mappings are Python's full mappings: lower() and
// upper() apply SpecialCasing's unconditional rules (no language rules; "ß".upper() == "SS",
// "İ".lower() == "i̇"), lower() applies Python's final-sigma rule (Σ becomes ς after a cased
// character, skipping case-ignorable ones, when no cased character follows), casefold()
// applies full case folding (CaseFolding's C and F entries).
//   isupper(s) / islower(s): at least one upper-case (lower-case) character and no lower-case
//   (upper-case) or title-case one; a single character is judged by its Uppercase (Lowercase)
//   property alone, as Python does.
//   isalnum: isalpha, isdecimal, isdigit or isnumeric. isspace: text::is_space.
// The data is ICU's Unicode 15.0 (Python 3.11 has 14.0; the two agree on every code point
// 14.0 assigns except five modifier letters that 15.0 made lower-case: U+10FC, U+A7F2-A7F4,
// U+AB69). Code points above U+10FFFF have no properties and map to themselves.
// Thread-safe. The first call builds a lookup table from ICU (about 20 ms, once per
// process); afterwards each character costs one table lookup, and ASCII none. O(n).
#pragma once

#include <string>
#include <string_view>

namespace vx::uni {

bool isalpha(char32_t c) noexcept;
bool isdecimal(char32_t c) noexcept;
bool isdigit(char32_t c) noexcept;
bool isnumeric(char32_t c) noexcept;
bool isalnum(char32_t c) noexcept;
bool isupper(char32_t c) noexcept;  // a cased upper-case character
bool islower(char32_t c) noexcept;
bool isspace(char32_t c) noexcept;
bool is_word(char32_t c) noexcept;  // re's \w: isalnum() or "_"

bool isalpha(std::u32string_view s) noexcept;
bool isdecimal(std::u32string_view s) noexcept;
bool isdigit(std::u32string_view s) noexcept;
bool isnumeric(std::u32string_view s) noexcept;
bool isalnum(std::u32string_view s) noexcept;
bool isupper(std::u32string_view s) noexcept;  // at least one cased char, none lower-case
bool islower(std::u32string_view s) noexcept;
bool isspace(std::u32string_view s) noexcept;
bool isascii(std::u32string_view s) noexcept;  // true for the empty string, as in Python

std::u32string lower(std::u32string_view s);
// The first code point of lower(c): the one-character lower-case mapping through which
// Python's re compares characters when ignoring case (_sre.unicode_tolower).
char32_t lower_first(char32_t c) noexcept;
// Whether lower(), upper() or casefold() changes c.
bool has_case_mapping(char32_t c) noexcept;
std::u32string upper(std::u32string_view s);
std::u32string casefold(std::u32string_view s);

// Python's str.isprintable for one character: false for the categories Cc, Cf, Cs, Co, Cn,
// Zl, Zp and Zs, except the space " ". (Unicode 15.0; see the note on versions above.)
bool isprintable(char32_t c) noexcept;
// Python's repr() of a str: between single quotes, or double quotes when the text holds a
// single quote and no double quote; backslash, that quote, \t, \n and \r escaped; every other
// character that is not printable written as \xNN, \uNNNN or \UNNNNNNNN. O(n).
std::u32string repr(std::u32string_view s);

}  // namespace vx::uni
