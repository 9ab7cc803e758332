// The refiner from C++ alone: the tables are built through the C++ twins (sealed texts opened
// by vx::assets::open_sealed, the native number rewrites), once, on first use from any thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "polish/refiner/refiner.hpp"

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
  EXPECT_EQ(rf::normalize(U"好的。我到了。", U"chat"), U"好的，我到了");
  EXPECT_EQ(rf::normalize_partial(U"你好。"), U"你好。");
  auto spans = rf::opaque_spans(U"看https://a.com/x，好");
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0], rf::Span(1, 16));
}
