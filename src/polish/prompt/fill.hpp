// Filling a sealed text by name, as Python's str.format does with keyword arguments only:
// "{name}" takes the named value, "{{" and "}}" stand for single braces. A field name that is
// not given, a lone "}", an unclosed "{" or a conversion or format spec (which the prompt's
// texts never use) throws FillError naming the text's fault.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/text.hpp"

namespace vx::prompt {

class FillError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

inline std::u32string fill(
    std::u32string_view text,
    std::initializer_list<std::pair<std::u32string_view, std::u32string>> values) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U'}') {
      if (i + 1 < text.size() && text[i + 1] == U'}') {
        out += U'}';
        ++i;
        continue;
      }
      throw FillError("Single '}' encountered in format string");
    }
    if (c != U'{') {
      out += c;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == U'{') {
      out += U'{';
      ++i;
      continue;
    }
    const std::size_t close = text.find(U'}', i + 1);
    if (close == std::u32string_view::npos)
      throw FillError("Single '{' encountered in format string");
    const std::u32string_view name = text.substr(i + 1, close - i - 1);
    const std::pair<std::u32string_view, std::u32string>* found = nullptr;
    for (const auto& v : values)
      if (v.first == name) found = &v;
    if (!found) throw FillError("no value for the field '" + vx::text::to_utf8(name) + "'");
    out += found->second;
    i = close;
  }
  return out;
}

}  // namespace vx::prompt
