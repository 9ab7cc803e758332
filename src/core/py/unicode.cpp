/*
 * Binds core/unicode's character predicates and case mappings as Python functions.
 */
#include <string>
#include <utility>

#include "core/py/bind.hpp"
#include "core/unicode.hpp"
#include "py/text.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::corepy {

void bind_unicode(nb::module_& m) {
  using Pred = bool (*)(std::u32string_view) noexcept;
  using CharPred = bool (*)(char32_t) noexcept;
  struct Named {
    const char* name;
    Pred str;
    CharPred chr;
  };
  // Each entry pairs one name with the string and code-point overloads of a predicate; the Pred
  // and CharPred types choose which overload is taken.
  static const Named preds[] = {
      {"isalpha", uni::isalpha, uni::isalpha},       {"isdecimal", uni::isdecimal, uni::isdecimal},
      {"isdigit", uni::isdigit, uni::isdigit},       {"isnumeric", uni::isnumeric, uni::isnumeric},
      {"isalnum", uni::isalnum, uni::isalnum},       {"isupper", uni::isupper, uni::isupper},
      {"islower", uni::islower, uni::islower},       {"isspace", uni::isspace, uni::isspace},
  };
  // String forms take a str; "<name>_char" forms take one code point as an int.
  for (const Named& p : preds) {
    Pred f = p.str;
    CharPred g = p.chr;
    m.def(p.name, [f](std::u32string_view s) { return f(s); }, "s"_a);
    // Each predicate is also registered under its name plus "_char", for example isalpha_char,
    // taking an int code point.
    m.def((std::string(p.name) + "_char").c_str(),
          [g](std::uint32_t c) { return g(static_cast<char32_t>(c)); }, "code_point"_a);
  }
  m.def("is_word_char", [](std::uint32_t c) { return uni::is_word(static_cast<char32_t>(c)); },
        "code_point"_a);
  m.def("isascii", [](std::u32string_view s) { return uni::isascii(s); }, "s"_a);
  using Mapping = std::u32string (*)(std::u32string_view);
  static const std::pair<const char*, Mapping> mappings[] = {
      {"lower", uni::lower}, {"upper", uni::upper}, {"casefold", uni::casefold}};
  for (const auto& [name, f] : mappings)
    m.def(
        name,
        [f](std::u32string_view s) {
          // The case mappings build a new string, so they run with the GIL released. The
          // predicates above keep the GIL.
          nb::gil_scoped_release unlocked;
          return f(s);
        },
        "s"_a);
}

}  // namespace vx::corepy
