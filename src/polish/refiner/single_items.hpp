// Single-item lists: a numbered list that holds one item, numbered 1.
//
// Lines are split at every "\n" only and joined again with "\n"; a line no rule touches comes
// back unchanged.
//
//   single_item_indices(lines)        the indices, ascending, of the lone items among `lines`
//                                     (none holding "\n"): the only list item line of its run,
//                                     numbered with the ASCII "1" and "."/"、"/"．", with text
//                                     after the marker and no second "N．" item inside that text.
//                                     A run of lines ends before a non-blank line that is no item,
//                                     follows a blank line and does not begin with white space.
//   standardize_single_item_marker(text)
//                                     each lone item marked "．" becomes "1. " + its text (the
//                                     indentation goes with the marker); a text without "1．"
//                                     comes back at once.
//   single_item_paragraphs(text, list_source)
//                                     each lone item loses its marker; under a line that ends in
//                                     "：" or ":" (blank lines between allowed) it joins that line
//                                     ("要带：\n\n1. 护照" -> "要带：护照"). With `list_source`
//                                     (nullopt: every lone item), only items whose text is the
//                                     text of a lone item of `list_source` are touched.
//
// A list item line is one that _SINGLE_NUMBERED_LINE, _LIST_ITEM or _BULLET_LINE matches at its
// start; `list_item` and `bullet_line` are the module's shared patterns, passed in.
// Pure functions over read-only tables: safe on many threads at once; linear in the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/regex.hpp"

namespace vx::refiner {

using u32 = std::u32string;
using u32v = std::u32string_view;

struct SingleItemTables {
  vx::re::Regex single_numbered_line;     // _SINGLE_NUMBERED_LINE: group 1 number, group 2 text
  vx::re::Regex inline_fullwidth_number;  // _INLINE_FULLWIDTH_NUMBER: a further "N．" item

  static SingleItemTables build();
};

// The patterns a line is tested against.
struct ItemPatterns {
  const vx::re::Regex& list_item;    // _LIST_ITEM
  const vx::re::Regex& bullet_line;  // _BULLET_LINE
  const SingleItemTables& own;
};

std::vector<std::size_t> single_item_indices(const ItemPatterns& p,
                                             const std::vector<u32v>& lines);
u32 standardize_single_item_marker(const ItemPatterns& p, u32v text);
u32 single_item_paragraphs(const ItemPatterns& p, u32v text,
                           const std::optional<u32v>& list_source = std::nullopt);

}  // namespace vx::refiner
