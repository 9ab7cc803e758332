// Blocks of a text and the joins between them: the pieces shared by tidy, at_most_two, by_length
// and split_long_blocks (internal to the module).
#pragma once

#include <vector>

#include "core/text.hpp"
#include "polish/paragraphs/paragraphs.hpp"

namespace vx::paragraphs {

// The pieces of `stripped` between blank-line separators ("\n\s*\n", leftmost, the run of white
// space as long as it can be), unstripped, as views into `stripped`. The empty text gives one
// empty piece, as Python's re.split does.
std::vector<u32v> split_blocks(u32v stripped);

// The pieces of split_blocks(strip(text)) that hold more than white space, unstripped.
std::vector<u32v> filled_blocks(u32v text);

// The blocks, each stripped, run together as append_flat joins them.
u32 flatten(const std::vector<u32v>& blocks);

// Whether some line (cut at "\n") of some block opens like a list line.
bool any_list_line(const std::vector<u32v>& blocks);

// Latin on both sides of a join: an ASCII letter, digit or mark before it, an ASCII letter or
// digit after it. Such a join gets one space, so words are not glued together.
constexpr bool latin_seam(char32_t before, char32_t after) noexcept {
  return before > 0x20 && before < 0x7F && vx::text::is_ascii_alnum(after);
}

// The sentences run together with "\n\n" before each one whose index is in `cuts` (ascending),
// that sentence's leading white space dropped; the whole stripped.
u32 assemble(std::span<const u32v> parts, std::span<const std::size_t> cuts);

// Appends `piece` to `out` with nothing between them, or one space at a Latin seam.
void append_flat(u32& out, u32v piece);

}  // namespace vx::paragraphs
