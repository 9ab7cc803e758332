/*
 * Checks vx::uni full case mappings, string predicates on edge inputs, and that many threads
 * reaching the tables first get correct results.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/unicode.hpp"

using namespace vx::uni;

TEST(Unicode, FullMappingsAndFinalSigma) {
  // Σ before a space ends a word and lowers to final ς; alone it gives σ.
  EXPECT_EQ(lower(U"ΑΣ Α"), U"ας α");
  EXPECT_EQ(lower(U"Σ"), U"σ");
  EXPECT_EQ(lower(U"İ"), U"i\u0307");
  // Full mappings change length: ß becomes SS and the ligature becomes FI.
  EXPECT_EQ(upper(U"straße ﬁ"), U"STRASSE FI");
  EXPECT_EQ(casefold(U"Straße ΣΑΣ"), U"strasse σασ");
  EXPECT_EQ(lower(U"中文ABC"), U"中文abc");
}

TEST(Unicode, PredicatesOnEmptyAndMixedStrings) {
  EXPECT_FALSE(isalpha(std::u32string_view{}));
  EXPECT_FALSE(isupper(std::u32string_view{}));
  EXPECT_TRUE(isascii(std::u32string_view{}));
  EXPECT_TRUE(isnumeric(U"一二三"));
  EXPECT_FALSE(isdigit(U"一二三"));
  EXPECT_TRUE(isdecimal(U"１２３"));
  // Uncased Han characters do not stop isupper when a cased letter is upper.
  EXPECT_TRUE(isupper(U"中文ABC"));
  EXPECT_FALSE(isupper(U"ǅA"));  // a title-case letter is neither upper nor lower
  EXPECT_TRUE(is_word(U'_'));
  EXPECT_FALSE(is_word(U'，'));
  EXPECT_FALSE(isalpha(char32_t{0x110000}));
}

// The tables are built on first use; several threads may get there together.
TEST(Unicode, ConcurrentFirstUse) {
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&ok, i] {
      bool good = true;
      for (int k = 0; k < 200; ++k)
        good = good && lower(U"ΑΣ Straße") == U"ας straße" && isalpha(U"中文");
      ok[i] = good;
    });
  for (auto& t : threads) t.join();
  for (int v : ok) EXPECT_TRUE(v);
}
