// The paragraphs module's compiled patterns, built once and read-only after.
//
// Loading (core/load_once.hpp): `install` builds the tables from the opened text of
// _TOP_PRIORITY once per process, and throws std::logic_error when they already exist (built by
// C++ first, the text it was handed would go unused); `tables` returns them, opening the sealed
// text first through vx::assets::open_sealed if nothing installed them yet. A failure while
// building (a pattern that does not compile, an opener that throws) propagates and leaves
// nothing installed, so a later load may try again. Thread-safe; the tables live as long as
// the process.
#pragma once

#include "core/named_patterns.hpp"
#include "core/regex.hpp"
#include "polish/paragraphs/paragraphs.hpp"

namespace vx::paragraphs {

using Regex = vx::re::Regex;

struct Tables {
  explicit Tables(const u32& top_priority_source);

  Regex list_line;     // _LIST_LINE
  Regex numbered;      // _NUMBERED (groups: indent, number, mark, spacing, content)
  Regex top_priority;  // _TOP_PRIORITY (sealed)
  Regex separator;     // a blank-line separator: "\n\s*\n"

  // Every compiled pattern, by name, in load order (a test hook).
  vx::re::PatternTable patterns() const {
    return {{"_LIST_LINE", &list_line}, {"_NUMBERED", &numbered},
            {"_TOP_PRIORITY", &top_priority}, {"_SEPARATOR", &separator}};
  }
};

const Tables& install(const u32& top_priority_source);
const Tables& tables();

}  // namespace vx::paragraphs
