// The C++ face of the number rewrites, as the refiner calls it, on the rows of the module's
// case file (tests/data/numbers_cases.tsv, which the Python tests read as well).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "case_files.hpp"
#include "core/text.hpp"
#include "outside/numbers/numbers.hpp"

namespace vn = vx::numbers;

namespace {

using Rewrite = std::u32string (*)(std::u32string_view);
// The four rewrites in a fixed order; chain feeds each rewrite's output to the next, so a later
// rewrite sees what the earlier ones produced.
const Rewrite kChain[] = {vn::write_digits, vn::spell_digits, vn::group_mobile, vn::half_hour};

std::u32string chain(std::u32string text) {
  for (Rewrite r : kChain) text = r(text);
  return text;
}

}  // namespace

// Each case-file row has four cells: the function ("parse", "pipeline", "same" or one of the four
// rewrite names), the input text, and the expected result in the third cell.
TEST(Numbers, CaseFile) {
  const std::map<std::string, Rewrite> by_name = {{"write_digits", vn::write_digits},
                                                  {"spell_digits", vn::spell_digits},
                                                  {"group_mobile", vn::group_mobile},
                                                  {"half_hour", vn::half_hour}};
  const auto rows = vx::testing::tsv_rows("numbers_cases.tsv");
  ASSERT_GT(rows.size(), 100u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.cells.size(), 4u) << "line " << row.line;
    const std::string& func = row.cells[0];
    const std::u32string text = vx::text::u(row.cells[1]);
    const std::string& expected = row.cells[2];
    SCOPED_TRACE("numbers_cases.tsv line " + std::to_string(row.line) + ": " + row.cells[1]);
    if (func == "parse") {
      // The Python expected value: None, an int, or Decimal('…') with its written places.
      const auto got = vn::parse(text);
      if (expected == "None") {
        EXPECT_FALSE(got.has_value());
      } else if (expected.rfind("Decimal('", 0) == 0) {
        ASSERT_TRUE(got.has_value());
        EXPECT_FALSE(got->is_integer());
        EXPECT_EQ(got->to_string(), expected.substr(9, expected.size() - 11));
      } else {
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE(got->is_integer());
        EXPECT_EQ(got->to_string(), expected);
      }
    } else if (func == "pipeline") {
      EXPECT_EQ(vx::text::to_utf8(chain(text)), expected);
    } else if (func == "same") {
      // A "same" row must pass unchanged through each rewrite alone and through the whole chain.
      for (Rewrite r : kChain) EXPECT_EQ(r(text), text);
      EXPECT_EQ(chain(text), text);
    } else {
      // Any other name must be one of the four rewrites; an unknown name stops the test there.
      ASSERT_TRUE(by_name.count(func)) << func;
      EXPECT_EQ(vx::text::to_utf8(by_name.at(func)(text)), expected);
    }
  }
}

TEST(Numbers, RewritesInOrder) {
  std::u32string s = U"明天下午三点半给幺三八一二三四五六七八打电话，预算两千";
  s = vn::write_digits(s);
  s = vn::spell_digits(s);
  s = vn::group_mobile(s);
  s = vn::half_hour(s);
  // The result shows every step: the spoken digits 幺三八… become 13812345678, grouped 3-4-4 as a
  // mobile number, 三点半 becomes 3:30, and 两千 becomes 2000.
  EXPECT_EQ(s, U"明天下午3:30给138 1234 5678打电话，预算2000");
}

TEST(Numbers, EmptyAndPlainTextComeBackUnchanged) {
  for (auto fn : {vn::write_digits, vn::spell_digits, vn::group_mobile, vn::half_hour}) {
    EXPECT_EQ(fn(U""), U"");
    EXPECT_EQ(fn(U"今天天气很好"), U"今天天气很好");
  }
}

TEST(Numbers, ParseGivesDigitsAndScale) {
  // parse keeps a sign, a digit string and a scale: 负三点五零 gives digits "350" and scale 2, so
  // to_string places the point two digits from the right, giving -3.50 with its trailing zero
  // kept.
  auto n = vn::parse(U"负三点五零");
  ASSERT_TRUE(n);
  EXPECT_TRUE(n->negative);
  EXPECT_EQ(n->digits, "350");
  EXPECT_EQ(n->scale, 2u);
  EXPECT_EQ(n->to_string(), "-3.50");

  // A scale word multiplies out: 1.5 × 10^8 gives 150000000, and is_integer holds.
  auto w = vn::parse(U"1.5亿");
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->is_integer());
  EXPECT_EQ(w->to_string(), "150000000");

  // Both written places survive, leading zero included: 0.05.
  auto z = vn::parse(U"零点零五");
  ASSERT_TRUE(z);
  EXPECT_EQ(z->to_string(), "0.05");

  // A vague amount such as 几十, and empty input, give no value.
  EXPECT_FALSE(vn::parse(U"几十"));
  EXPECT_FALSE(vn::parse(U""));
}
