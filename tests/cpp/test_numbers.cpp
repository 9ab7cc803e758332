// The C++ face of the number rewrites, as the refiner calls it (the rules themselves are
// tested through Python against tests/data/numbers_cases.tsv).
#include <gtest/gtest.h>

#include "outside/numbers/numbers.hpp"

namespace vn = vx::numbers;

TEST(Numbers, RewritesInOrder) {
  std::u32string s = U"明天下午三点半给幺三八一二三四五六七八打电话，预算两千";
  s = vn::write_digits(s);
  s = vn::spell_digits(s);
  s = vn::group_mobile(s);
  s = vn::half_hour(s);
  EXPECT_EQ(s, U"明天下午3:30给138 1234 5678打电话，预算2000");
}

TEST(Numbers, EmptyAndPlainTextComeBackUnchanged) {
  for (auto fn : {vn::write_digits, vn::spell_digits, vn::group_mobile, vn::half_hour}) {
    EXPECT_EQ(fn(U""), U"");
    EXPECT_EQ(fn(U"今天天气很好"), U"今天天气很好");
  }
}

TEST(Numbers, ParseGivesDigitsAndScale) {
  auto n = vn::parse(U"负三点五零");
  ASSERT_TRUE(n);
  EXPECT_TRUE(n->negative);
  EXPECT_EQ(n->digits, "350");
  EXPECT_EQ(n->scale, 2u);
  EXPECT_EQ(n->to_string(), "-3.50");

  auto w = vn::parse(U"1.5亿");
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->is_integer());
  EXPECT_EQ(w->to_string(), "150000000");

  auto z = vn::parse(U"零点零五");
  ASSERT_TRUE(z);
  EXPECT_EQ(z->to_string(), "0.05");

  EXPECT_FALSE(vn::parse(U"几十"));
  EXPECT_FALSE(vn::parse(U""));
}
