// Aligning two texts as difflib does, in near-linear time on repetitive text.
//
//   matching_blocks(a, b)  exactly difflib.SequenceMatcher(None, a, b, autojunk=False)
//                          .get_matching_blocks() over code points: the blocks found by
//                          recursing on the longest match (ties: earliest in a, then earliest
//                          in b), sorted, adjacent blocks merged, then the sentinel
//                          {len(a), len(b), 0}.
//
// Cost. difflib's search for the longest match walks every pair (i, j) with a[i] == b[j] in
// the ranges, which is quadratic on repetitive text (100,000 characters of 是吧 repeated: about
// 5 * 10^9 pairs). Here each search first counts those pairs (stopping early); when they are
// few it walks them as difflib does (vx::seqmatch), else it builds a suffix automaton of the b
// range and runs the a range through it: O(len(a range) + len(b range) * log of the distinct
// characters), whatever the repetition. A whole alignment costs that times the depth of the
// recursion — one search for two texts whose characters line up whole, about log(blocks) for
// edits spread evenly; the same searches difflib makes, each no slower than difflib's by more
// than a constant factor. Memory: O(len(a) + len(b)). Pure; safe on many threads at once.
#pragma once

#include <string_view>
#include <vector>

#include "core/seqmatch.hpp"

namespace vx::refiner {

// `automaton_only` (for tests): every search through the automaton, however few the pairs.
std::vector<vx::seqmatch::Match> matching_blocks(std::u32string_view a, std::u32string_view b,
                                                 bool automaton_only = false);

}  // namespace vx::refiner
