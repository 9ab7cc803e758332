// The spoken directives from C++ alone: the tables are built through the C++ twin (every sealed
// piece opened by vx::assets::open_sealed), once, on first use from any thread; an opener that
// fails leaves nothing installed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "case_files.hpp"
#include "core/text.hpp"
#include "outside/assets/assets.hpp"
#include "polish/directives/directives.hpp"
#include "polish/directives/tables.hpp"
#include "sealed/directives.hpp"

namespace dv = vx::directives;

TEST(Directives, FailingOpenerInstallsNothing) {
  if (dv::installed()) GTEST_SKIP() << "tables already built in this process";
  EXPECT_THROW(dv::install([](std::size_t i) -> std::u32string {
                 if (i == 30) throw std::runtime_error("piece 30");
                 return U"x";
               }),
               std::exception);
  EXPECT_FALSE(dv::installed());
}

// A piece that compiles but lacks a group the operations read fails the load at once, instead of
// failing the first call that reads the group.
TEST(Directives, PieceWithoutItsGroupFailsTheLoad) {
  if (dv::installed()) GTEST_SKIP() << "tables already built in this process";
  namespace sealed = vx::sealed::directives;
  const std::size_t count = static_cast<std::size_t>(sealed::Id::kEmojiCount);
  try {
    dv::install([&](std::size_t i) -> std::u32string {
      if (i == count) return U"(?:个)?(?P<what>";  // no group n
      return vx::assets::open_sealed(sealed::kEntries[i]);
    });
    FAIL() << "the load should have failed";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("'n'"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(dv::installed());
}

TEST(Directives, FirstUseFromManyThreadsBuildsOnce) {
  const std::u32string text = U"我们下周二出发。翻译成日语，不对，英语";
  std::vector<std::pair<std::u32string, std::optional<dv::Directive>>> out(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { out[i] = dv::split_directive(text); });
  for (auto& t : threads) t.join();
  const dv::Directive want{U"translate", U"翻译成日语，不对，英语", U"", U"en", U""};
  for (const auto& [body, directive] : out) {
    EXPECT_EQ(body, U"我们下周二出发。");
    ASSERT_TRUE(directive.has_value());
    EXPECT_EQ(*directive, want);
  }
  EXPECT_TRUE(dv::installed());
}

TEST(Directives, CppApi) {
  auto found = dv::last_clause(U"好的。加两个笑哭的表情");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->first, 3u);
  EXPECT_EQ(found->second.emoji, U"😂😂");
  EXPECT_FALSE(dv::parse(U"加个班", U"加个班").has_value());
  EXPECT_EQ(dv::apply_emoji(U"好的。\n", U"❤️"), U"好的❤️");
  EXPECT_EQ(dv::bracket_target(U"今天下雨，我们改期， "), U"我们改期");
  EXPECT_EQ(dv::apply_bracket(U"今天下雨，我们改期。周五再见", U"我们改期"),
            U"今天下雨（我们改期）周五再见");
  EXPECT_EQ(dv::plain(U"a_b，C😊"), U"abC");
}

// The module's case file (tests/data/directives_split.tsv, which the Python tests read as well),
// through the C++ API: raw, kind ("-": no directive), value, body, spoken.
TEST(Directives, SplitCaseFile) {
  const auto rows = vx::testing::tsv_rows("directives_split.tsv", true);
  ASSERT_GT(rows.size(), 50u);
  for (const auto& row : rows) {
    SCOPED_TRACE("directives_split.tsv line " + std::to_string(row.line) + ": " + row.cells[0]);
    const std::u32string raw = vx::text::u(row.cells[0]);
    const auto [body, directive] = dv::split_directive(raw);
    if (row.cells.at(1) == "-") {
      EXPECT_EQ(body, raw);
      EXPECT_FALSE(directive.has_value());
      continue;
    }
    ASSERT_EQ(row.cells.size(), 5u);
    ASSERT_TRUE(directive.has_value());
    const std::u32string kind = vx::text::u(row.cells[1]), value = vx::text::u(row.cells[2]);
    EXPECT_EQ(body, vx::text::u(row.cells[3]));
    EXPECT_EQ(directive->kind, kind);
    EXPECT_EQ(directive->spoken, vx::text::u(row.cells[4]));
    EXPECT_EQ(directive->emoji, kind == U"emoji" ? value : U"");
    EXPECT_EQ(directive->lang, kind == U"translate" ? value : U"");
    EXPECT_EQ(directive->tone, kind == U"tone" ? value : U"");
  }
}
