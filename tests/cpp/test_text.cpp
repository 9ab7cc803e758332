/*
 * Checks vx::text line splitting and UTF-8 conversion in its strict, replace and ignore error
 * modes.
 */
#include <gtest/gtest.h>

#include "core/text.hpp"

using namespace vx::text;

TEST(Text, LinesKeepEmptyPieces) {
  // An empty string is one empty line, not none.
  EXPECT_EQ(lines(U"").size(), 1u);
  // A trailing newline adds a final empty piece: a, empty, b, empty.
  auto ls = lines(U"a\n\nb\n");
  ASSERT_EQ(ls.size(), 4u);
  EXPECT_EQ(ls[0], U"a");
  EXPECT_EQ(ls[1], U"");
  EXPECT_EQ(ls[3], U"");
}

TEST(Text, Utf8RoundTripAndReplacement) {
  EXPECT_EQ(to_utf8(from_utf8("你好 abc")), "你好 abc");
  // One U+FFFD per maximal invalid subpart, as Python's decoder.
  EXPECT_EQ(from_utf8("\xE4\xBD", Errors::replace), U"\uFFFD");
  EXPECT_EQ(from_utf8("a\xFF" "b", Errors::replace), U"a\uFFFDb");
  EXPECT_EQ(from_utf8("a\xFF" "b", Errors::ignore), U"ab");
  EXPECT_THROW(from_utf8("\xFF", Errors::strict), std::invalid_argument);
}
