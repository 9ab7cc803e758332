// The engine's log lines call the aliases from C++ on worker threads, without Python.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "polish/aliases/aliases.hpp"

using vx::aliases::log_aliases;
using vx::aliases::model_alias;

TEST(Aliases, ModelAliasOverCodePointsAndBytes) {
  EXPECT_EQ(model_alias(std::u32string_view(U"doubao-seed-2-1-lite-260915")), U"M1");
  EXPECT_EQ(model_alias(std::u32string_view(U"doubao-seed-2-0-pro-260215@fast")), U"M5");
  EXPECT_EQ(model_alias(std::u32string_view(U"deepseek-v4-1-flash-260910@fast@fast")), U"M?");
  EXPECT_EQ(model_alias(std::string_view("doubao-seed-2-1-turbo-260628@fast")), "M3");
  EXPECT_EQ(model_alias(std::string_view("")), "M?");
}

TEST(Aliases, LogAliasesLeavesEverythingElse) {
  EXPECT_EQ(log_aliases(std::u32string_view(U"主模型 doubao-seed-2-0-lite-260428@fast 超时")),
            U"主模型 M2@fast 超时");
  // Bytes that are not UTF-8 around an identifier are kept as they are.
  const std::string raw = "\xff\xfe deepseek-v4-1-flash-260910\x80";
  EXPECT_EQ(log_aliases(std::string_view(raw)), "\xff\xfe M4\x80");
}

TEST(Aliases, SafeOnManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 2000; ++i)
        if (log_aliases(std::string_view("a doubao-seed-2-1-lite-260915 b")) != "a M1 b") ++wrong[t];
    });
  for (auto& th : threads) th.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}
