// The C++ face of vx::hanwords, as other modules call it (the Python tests compare the
// segmentation itself with jieba).
#include <gtest/gtest.h>

#include <climits>

#include "core/text.hpp"
#include "outside/hanwords/hanwords.hpp"

namespace hw = vx::hanwords;
using vx::text::u;

TEST(Hanwords, WordSpansCoverTheText) {
  const std::u32string t = u("我们今天开会，abc123 ok\r\n");
  // Spans are half-open [start, end) in code points and tile the text with no gaps: "abc123" is
  // one span (7, 13), the space is one, "ok" is one, and "\r\n" is a single span (16, 18).
  const std::vector<hw::Span> want = {{0, 2}, {2, 4}, {4, 6}, {6, 7}, {7, 13}, {13, 14}, {14, 16}, {16, 18}};
  EXPECT_EQ(hw::word_spans(t), want);
  EXPECT_TRUE(hw::word_spans(U"").empty());
}

TEST(Hanwords, EverydayWords) {
  EXPECT_TRUE(hw::everyday_han(u("开会")));
  EXPECT_FALSE(hw::everyday_han(u("飞书")));
  EXPECT_FALSE(hw::everyday_han(u("毛泽东")));  // a frequent name
  EXPECT_FALSE(hw::everyday_han(U""));
  EXPECT_EQ(hw::frequency(u("开会")), 1302u);
  EXPECT_GE(hw::frequency(u("周五")), hw::kEverydayMinFreq);
}

TEST(Hanwords, OffsetsOutOfRange) {
  const std::u32string t = u("我们今天开会");
  // (2, 4) covers exactly the word 今天, while (1, 2) starts inside 我们; negative or overflowing
  // offsets give false rather than throwing.
  EXPECT_TRUE(hw::replaceable(t, 2, 4));
  EXPECT_FALSE(hw::replaceable(t, 1, 2));
  EXPECT_FALSE(hw::replaceable(t, -1, 2));
  EXPECT_FALSE(hw::replaceable(t, 0, LLONG_MAX));
  EXPECT_FALSE(hw::replaceable(t, LLONG_MIN, 2));
  EXPECT_TRUE(hw::starts_a_word(t, 0));
  EXPECT_FALSE(hw::starts_a_word(t, 3));
  EXPECT_FALSE(hw::starts_a_word(t, -1));
  // Offset 6 equals the text's length, so no word starts there.
  EXPECT_FALSE(hw::starts_a_word(t, 6));
}
