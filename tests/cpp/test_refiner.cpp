// The refiner from C++ alone: the tables are built through the C++ twins (sealed texts opened
// by vx::assets::open_sealed, the native number rewrites), once, on first use from any thread.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_files.hpp"
#include "core/text.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace rf = vx::refiner;

TEST(Refiner, FirstUseFromManyThreadsBuildsOnce) {
  const std::u32string text = U"我用 Python 写代码, 你在看一下.";
  std::vector<std::u32string> out(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { out[i] = rf::normalize(text); });
  for (auto& t : threads) t.join();
  for (const auto& o : out) EXPECT_EQ(o, U"我用 Python 写代码，你再看一下");
}

TEST(Refiner, CppApi) {
  EXPECT_EQ(rf::clean(U"“你好”"), U"你好");
  EXPECT_EQ(rf::normalize_partial(U"你好。"), U"你好。");
  auto spans = rf::opaque_spans(U"看https://a.com/x，好");
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0], rf::Span(1, 16));
}

// The pipeline's case file (tests/data/refiner_normalize.json, which the Python tests read as
// well), through the C++ API: the tables built by C++ give the Python module's results.
TEST(Refiner, NormalizeCaseFile) {
  const auto data = nlohmann::json::parse(vx::testing::case_file("refiner_normalize.json"));
  std::size_t rows = 0;
  for (const char* part : {"cases", "former_bugs"}) {
    for (const auto& c : data.at(part)) {
      const std::string text = c.at(0), kind = c.at(1), expected = c.at(4);
      EXPECT_EQ(vx::text::to_utf8(rf::normalize(vx::text::u(text), vx::text::u(kind),
                                                c.at(2).get<bool>(), c.at(3).get<bool>())),
                expected)
          << part << ": " << text << " (" << kind << ")";
      ++rows;
    }
  }
  EXPECT_GT(rows, 10u);
}

// Loading order: once C++ has built the tables from the native openers and rewrites, the
// Python module's load (install) cannot quietly keep them while the openers and rewrites it
// was handed go unused: it fails, saying what to import first.
TEST(Refiner, InstallAfterTheNativeBuildFailsLoudly) {
  rf::tables();
  ASSERT_TRUE(rf::installed());
  std::vector<std::u32string> texts(vx::sealed::refiner::kCount, U"x");
  bool rewrote = false;
  auto rewrite = [&](std::u32string_view s) {
    rewrote = true;
    return std::u32string(s);
  };
  try {
    rf::install(rf::SealedTexts(texts), {rewrite, rewrite, rewrite, rewrite});
    FAIL() << "install kept the tables C++ had built";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("import voxtrel.polish.refiner"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(rf::normalize(U"我用 Python 写代码, 你在看一下."), U"我用 Python 写代码，你再看一下");
  EXPECT_FALSE(rewrote);
}

TEST(Refiner, SealedTextsTakeOneTextPerEntry) {
  std::vector<std::u32string> texts(vx::sealed::refiner::kCount - 1);
  EXPECT_THROW(rf::SealedTexts{texts}, std::invalid_argument);
  texts.emplace_back(U"好的");
  rf::SealedTexts opened(texts);
  EXPECT_EQ(opened[rf::Id::kEnumContinues], U"好的");  // the last entry, by name
}

// Every pattern of the tables is listed once under its own name.
TEST(Refiner, PatternTableNamesEveryPatternOnce) {
  const auto table = rf::tables().patterns();
  std::set<std::string> names;
  std::set<const vx::re::Regex*> seen;
  for (const auto& p : table) {
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    EXPECT_TRUE(seen.insert(p.regex).second) << p.name;
  }
  EXPECT_TRUE(names.count("_OPAQUE") && names.count("_SPOKEN_EXTRAS[6]") &&
              names.count("_SURE_HOMOPHONES[3]") && names.count("_BREAK"));
}
