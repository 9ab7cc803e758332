// The spoken self-corrections from C++ alone (as the polishing engine calls them): the tables
// are built through the C++ twin, once, on first use from any thread; an opener that fails, or
// a piece that leaves a pattern without a group the corrections read, leaves nothing installed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "outside/assets/assets.hpp"
#include "polish/clarify/clarify.hpp"
#include "polish/clarify/tables.hpp"
#include "sealed/clarify.hpp"

namespace cl = vx::clarify;

TEST(Clarify, FailingOpenerInstallsNothing) {
  if (cl::installed()) GTEST_SKIP() << "tables already built in this process";
  EXPECT_THROW(cl::install([](std::size_t i) -> std::u32string {
                 if (i == 7) throw std::runtime_error("piece 7");
                 return vx::assets::open_sealed(vx::sealed::clarify::kEntries[i]);
               }),
               std::runtime_error);
  EXPECT_FALSE(cl::installed());
}

TEST(Clarify, PieceWithoutItsGroupFailsTheLoad) {
  if (cl::installed()) GTEST_SKIP() << "tables already built in this process";
  namespace sealed = vx::sealed::clarify;
  const auto change = static_cast<std::size_t>(sealed::Id::kChangeMid);
  try {
    cl::install([&](std::size_t i) -> std::u32string {
      if (i == change) return U")，不对，(?P<w>";  // y renamed
      return vx::assets::open_sealed(sealed::kEntries[i]);
    });
    FAIL() << "the load should have failed";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("'y'"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(cl::installed());
}

TEST(Clarify, FirstUseFromManyThreadsBuildsOnce) {
  const std::u32string text = U"我叫王敬，敬是安静的静，明天三点，不对，四点到";
  std::vector<std::u32string> out(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { out[i] = cl::apply(text); });
  for (auto& t : threads) t.join();
  for (const auto& o : out) EXPECT_EQ(o, U"我叫王静，明天四点到");
  EXPECT_TRUE(cl::installed());
}

TEST(Clarify, CorrectionsAnswerNoneOrText) {
  EXPECT_EQ(cl::apply_example(U"尊敬的王敬，敬是安静的静"), U"尊敬的王静");
  EXPECT_EQ(cl::apply_split(U"我姓理，木子李。"), U"我姓李。");
  EXPECT_EQ(cl::apply_radical(U"我姓江，三点水的江"), U"我姓江");
  EXPECT_EQ(cl::apply_retract(U"刚才那句不算"), U"");
  EXPECT_EQ(cl::apply_change_of_mind(U"五号，哦不，六号"), U"六号");
  EXPECT_EQ(cl::apply_change_of_mind(U"三点到四点"), std::nullopt);
  EXPECT_EQ(cl::kind(U"十二点半"), U"time");
  EXPECT_EQ(cl::cut(U"甲，乙", 0, 2), U"乙");
  EXPECT_EQ(cl::cut(U"甲，乙", -1, 99), U"甲");
}

// A C++ caller may hand in any code points; one that no Python str can hold is refused by the
// pattern engine with std::invalid_argument, never a crash.
TEST(Clarify, LoneSurrogateIsRefused) {
  std::u32string text = U"三点，不对，四点";
  text += static_cast<char32_t>(0xD800);
  EXPECT_THROW(cl::apply(text), std::invalid_argument);
}
