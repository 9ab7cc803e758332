// A module's compiled patterns by name: the test hook through which the differential tests run
// every pattern a module ships through Python's re (each module's binding exports its table as
// `_patterns()`: a list of (name, source, flags) with Python's flag values).
#pragma once

#include <string>
#include <vector>

#include "core/regex.hpp"

namespace vx::re {

struct NamedPattern {
  std::string name;    // the module's name for it: "_FENCE", "_SPOKEN_EXTRAS[3]", …
  const Regex* regex;  // owned by the module's tables, which outlive the table of names
};

using PatternTable = std::vector<NamedPattern>;

}  // namespace vx::re
