/*
 * Compiles the matcher once for code points, token strings and 32-bit integers, and gives the
 * tag-name lookup and two one-call helpers that build a code-point matcher over two strings.
 */
#include "core/seqmatch.hpp"

namespace vx::seqmatch {

template class SequenceMatcher<char32_t>;
template class SequenceMatcher<std::u32string>;
template class SequenceMatcher<std::int32_t>;

std::string_view tag_name(Tag t) noexcept {
  switch (t) {
    case Tag::replace:
      return "replace";
    case Tag::delete_:
      return "delete";
    case Tag::insert:
      return "insert";
    case Tag::equal:
      return "equal";
  }
  // Reached only by a value outside the four enumerators, which falls back to the equal tag's
  // name.
  return "equal";
}

double ratio(std::u32string_view a, std::u32string_view b) {
  // The matcher keeps views of a and b, which outlive it because it dies with this call.
  CodePointMatcher m(span_of(a), span_of(b));
  return m.ratio();
}

std::vector<Opcode> opcodes(std::u32string_view a, std::u32string_view b) {
  CodePointMatcher m(span_of(a), span_of(b));
  return m.opcodes();
}

}  // namespace vx::seqmatch
