// List markers: three layout rules for lists in finished text, each line by line.
//
// Lines are split at every "\n" and at nothing else and joined again with "\n", so a line no
// rule touches comes back unchanged; a blank line is one that is empty once stripped.
//
//   number_bullets(text)      every bullet line ("•" or "·", then its text) becomes
//                             indentation + n + ". " + text; n counts from 1, goes on across
//                             blank lines and restarts after any other non-blank line.
//                             "• 买菜\n· 做饭" -> "1. 买菜\n2. 做饭".
//   colon_before_list(text)   the nearest non-blank line above each first item of a numbered list
//                             ("1." / "1、" / "1．" and text) that is not itself numbered and ends
//                             in "。" (white space after it dropped) ends in "：" instead.
//                             "步骤如下。\n1. 开机" -> "步骤如下：\n1. 开机".
//   space_before_list(text)   an empty line goes between a first item and the line directly above
//                             it, unless that line is blank or numbered.
//
// The patterns (_LIST_FIRST, _NUMBERED_LINE, _BULLET_LINE) are plain, compiled once by
// ListTables::build and only ever matched at the start of one line.
// Pure functions over read-only tables: safe on many threads at once; linear in the text.
#pragma once

#include <string>
#include <string_view>

#include "core/regex.hpp"

namespace vx::refiner {

using u32 = std::u32string;
using u32v = std::u32string_view;

struct ListTables {
  vx::re::Regex list_first;     // _LIST_FIRST: a first item, numbered with the ASCII "1"
  vx::re::Regex numbered_line;  // _NUMBERED_LINE: any numbered line
  vx::re::Regex bullet_line;    // _BULLET_LINE: group 1 the indentation, group 2 the item text

  static ListTables build();
};

u32 number_bullets(const ListTables& t, u32v text);
u32 colon_before_list(const ListTables& t, u32v text);
u32 space_before_list(const ListTables& t, u32v text);

}  // namespace vx::refiner
