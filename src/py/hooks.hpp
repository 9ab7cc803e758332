// Test hooks every module with sealed texts or compiled patterns exports, so that tests name
// what they check and run the module's real tables, never a copy:
//
//   sealed_names(names)   the module's _SEALED_NAMES: a tuple of the sealed entries' constant
//                         names in index order (vx::sealed::<ns>::kNames), so that a test opens
//                         `_VOXTREL_SEALED[_SEALED_NAMES.index("_LABEL")]`. Needs the GIL.
//   pattern_list(table)   the list `_patterns()` returns: one (name, source, flags) tuple per
//                         compiled pattern, in the table's order; `flags` has Python's values
//                         (re.I, re.M, re.S, re.X), so re.compile(source, flags) is the same
//                         pattern as Python reads it. Needs the GIL.
#pragma once

#include <nanobind/nanobind.h>

#include <cstddef>
#include <string_view>

#include "core/named_patterns.hpp"
#include "core/regex.hpp"
#include "py/text.hpp"

namespace vx::py {

namespace nb = nanobind;

template <std::size_t N>
nb::tuple sealed_names(const std::string_view (&names)[N]) {
  nb::list out;
  for (std::string_view n : names) out.append(nb::str(n.data(), n.size()));
  return nb::tuple(out);
}

inline long python_flags(unsigned flags) {
  long out = 0;
  if (flags & vx::re::I) out |= 2;   // re.I
  if (flags & vx::re::M) out |= 8;   // re.M
  if (flags & vx::re::S) out |= 16;  // re.S
  if (flags & vx::re::X) out |= 64;  // re.X
  return out;
}

inline nb::list pattern_list(const vx::re::PatternTable& table) {
  nb::list out;
  for (const vx::re::NamedPattern& p : table)
    out.append(nb::make_tuple(nb::str(p.name.data(), p.name.size()),
                              from_u32(p.regex->pattern()), python_flags(p.regex->flags())));
  return out;
}

}  // namespace vx::py
