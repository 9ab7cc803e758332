// Model aliases: a five-row table, compared and replaced as plain text.
#include "polish/aliases/aliases.hpp"

#include <cstddef>

namespace vx::aliases {
namespace {

// Works on code points and on bytes alike: the identifiers and the suffix are ASCII.
template <class Char>
std::basic_string<Char> widen_ascii(std::u32string_view s) {
  return std::basic_string<Char>(s.begin(), s.end());
}

template <class Char>
std::basic_string<Char> alias_of(std::size_t i) {
  // For i from 0 to 4, Char('1' + i) is '1' to '5', so the five-row table gives "M1" to "M5";
  // MODELS[4] becomes "M5".
  return std::basic_string<Char>{Char('M'), Char('1' + i)};
}

template <class Char>
std::basic_string<Char> model_alias_impl(std::basic_string_view<Char> id) {
  const auto suffix = widen_ascii<Char>(FAST_SUFFIX);
  // Only one trailing suffix is removed, so "x@fast@fast" still ends in "@fast", matches no
  // identifier and gives "M?".
  if (id.ends_with(suffix)) id.remove_suffix(suffix.size());
  for (std::size_t i = 0; i < MODELS.size(); ++i)
    if (id == widen_ascii<Char>(MODELS[i])) return alias_of<Char>(i);
  return widen_ascii<Char>(UNKNOWN);
}

template <class Char>
std::basic_string<Char> log_aliases_impl(std::basic_string_view<Char> text) {
  std::basic_string<Char> out(text);
  for (std::size_t i = 0; i < MODELS.size(); ++i) {
    const auto id = widen_ascii<Char>(MODELS[i]);
    // An identifier that does not occur costs one search and no copy.
    if (out.find(id) == std::basic_string<Char>::npos) continue;
    const auto alias = alias_of<Char>(i);
    std::basic_string<Char> next;
    next.reserve(out.size());
    std::size_t from = 0;
    // Each search resumes just past the previous match, so matches never overlap, and later
    // identifiers are searched in text where earlier ones were already replaced.
    for (std::size_t at; (at = out.find(id, from)) != std::basic_string<Char>::npos;
         from = at + id.size()) {
      next.append(out, from, at - from);
      next += alias;
    }
    // Copies whatever follows the last match.
    next.append(out, from);
    out = std::move(next);
  }
  return out;
}

}  // namespace

// Both overloads of each function share one template, so code-point and byte texts give the same
// aliases.
std::u32string model_alias(std::u32string_view model_id) { return model_alias_impl(model_id); }
std::u32string log_aliases(std::u32string_view text) { return log_aliases_impl(text); }
std::string model_alias(std::string_view model_id) { return model_alias_impl(model_id); }
std::string log_aliases(std::string_view text) { return log_aliases_impl(text); }

}  // namespace vx::aliases
