// Paragraph breaking from C++ alone: the sealed priority wording opened through the C++ twin on
// first use from many threads, the C++ defaults, sentences as views, the model's Python-index
// rule, and the list-line pattern the engine shares.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "polish/paragraphs/paragraphs.hpp"

namespace pg = vx::paragraphs;

// Eight threads race on the first prioritize call, and each must get the same result: the item
// marked 最重要 moves to the top and the list is renumbered 1 to 3.
TEST(Paragraphs, FirstUseFromManyThreadsBuildsOnce) {
  const std::u32string text = U"1. 订机票\n2. 交报告，这个最重要\n3. 约客户";
  std::vector<std::u32string> out(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { out[i] = pg::prioritize(text); });
  for (auto& t : threads) t.join();
  for (const auto& o : out) EXPECT_EQ(o, U"1. 交报告，这个最重要\n2. 订机票\n3. 约客户");
}

TEST(Paragraphs, SentencesAreViewsIntoTheText) {
  // The leading 。 forms no sentence, the closing ” stays with 第二句！, the lone 。 after it is
  // dropped, the leading space stays in the second sentence, and unterminated text at the end
  // still counts as a sentence.
  const std::u32string text = U"。第一句。 第二句！”。没有结尾";
  const auto parts = pg::sentences(text);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], U"第一句。");
  EXPECT_EQ(parts[1], U" 第二句！”");
  EXPECT_EQ(parts[2], U"没有结尾");
  // Each part points inside text's own buffer, so the views are valid only while text lives.
  for (auto p : parts) {
    EXPECT_GE(p.data(), text.data());
    EXPECT_LE(p.data() + p.size(), text.data() + text.size());
  }
}

TEST(Paragraphs, ModelCountsBackLikeAPythonIndex) {
  // The second argument wraps like a Python index: 0 gives the same result as 5, and -4 the same
  // as 1, while -5 runs past the start and throws std::out_of_range.
  EXPECT_EQ(pg::break_probability(50, 0, U"好", 100, 150), pg::break_probability(50, 5, U"好", 100, 150));
  EXPECT_EQ(pg::break_probability(50, -4, U"好", 100, 150), pg::break_probability(50, 1, U"好", 100, 150));
  EXPECT_THROW(pg::break_probability(50, -5, U"好", 100, 150), std::out_of_range);
  // bin refuses NaN with std::domain_error; 24 in the CURRENT_LENGTH bins maps to -1.34.
  EXPECT_THROW(pg::bin(std::numeric_limits<double>::quiet_NaN(), pg::TOTAL), std::domain_error);
  EXPECT_DOUBLE_EQ(pg::bin(24, pg::CURRENT_LENGTH), -1.34);
  // The leading commas still let the marker 另外 give a rate of 0.87, but a newline before it gives
  // no value.
  EXPECT_EQ(pg::marker_rate(U"，, 另外，我们"), 0.87);
  EXPECT_FALSE(pg::marker_rate(U"\n另外").has_value());
}

TEST(Paragraphs, DefaultsAreTheConstants) {
  const std::u32string text = U"第一块\n\n第二块\n\n第三块。";
  // Each one-argument call equals passing its named constant, so the defaults are exactly those
  // constants.
  EXPECT_EQ(pg::paragraphize(text), pg::paragraphize(text, pg::MIN_TOTAL));
  EXPECT_EQ(pg::at_most_two(text), pg::at_most_two(text, pg::TWO_PARAGRAPHS_BELOW));
  EXPECT_EQ(pg::by_length(text), pg::by_length(text, pg::BY_LENGTH_FROM));
  EXPECT_EQ(pg::split_long_blocks(text), pg::split_long_blocks(text, pg::LONG_BLOCK));
  // tidy joins the blank-line-separated blocks into one line with full-width commas.
  EXPECT_EQ(pg::tidy(text), U"第一块，第二块，第三块。");
}

TEST(Paragraphs, JoinedExamplesOfTheHeader) {
  // Latin blocks are joined with a space, an inner newline becomes a space, and a comma is added
  // after "world", which ends without punctuation; the Chinese blocks join with no space.
  const std::u32string_view blocks[] = {U"Hello\nworld", U"ok?", U"Yes"};
  EXPECT_EQ(pg::joined(blocks), U"Hello world, ok? Yes");
  const std::u32string_view letter[] = {U"王总，", U"下周见。"};
  EXPECT_EQ(pg::joined(letter), U"王总，下周见。");
}

TEST(Paragraphs, ListLineForTheEngine) {
  // A leading number with a dot is accepted even when decimals follow (12.5公斤), and so are a
  // bullet and 3、; text whose first line is not a list item fails even when a later line is one.
  EXPECT_TRUE(pg::is_list_line(U"  12.5公斤"));
  EXPECT_TRUE(pg::is_list_line(U"• 一项"));
  EXPECT_FALSE(pg::is_list_line(U"一项\n1. 二项"));
  EXPECT_TRUE(pg::list_line().match(U"3、好").has_value());
}
