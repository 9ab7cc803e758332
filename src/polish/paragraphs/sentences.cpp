// The sentence splitter: the matches of SENTENCE_PATTERN found by one forward scan.
//
// At each position the pattern's first alternative takes the run of non-terminators up to the
// next terminator, the run of terminators there and the closing marks right after them; with no
// terminator ahead, the second alternative takes the rest of the text. A terminator at the
// position itself starts neither (it follows no other character since the last sentence) and
// is passed over. Each character is looked at once.
#include "core/text.hpp"
#include "polish/paragraphs/paragraphs.hpp"

namespace vx::paragraphs {
namespace {

constexpr bool is_terminator(char32_t c) noexcept {
  return c == U'。' || c == U'！' || c == U'？' || c == U'!' || c == U'?';
}
constexpr bool is_closer(char32_t c) noexcept {
  return c == U'”' || c == U'’' || c == U'」' || c == U'』' || c == U'）' || c == U')';
}

}  // namespace

std::vector<u32v> sentences(u32v text) {
  std::vector<u32v> out;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (is_terminator(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && !is_terminator(text[j])) ++j;
    if (j == n) {  // the final run: kept unless it is white space alone
      u32v run = text.substr(i);
      if (!vx::text::strip(run).empty()) out.push_back(run);
      break;
    }
    while (j < n && is_terminator(text[j])) ++j;
    while (j < n && is_closer(text[j])) ++j;
    out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace vx::paragraphs
