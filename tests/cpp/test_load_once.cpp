// The two loads of a module's tables: the Python module's install and C++'s first use.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/load_once.hpp"

namespace {

struct Tables {
  std::string from;
};

}  // namespace

TEST(LoadOnce, InstallFirstServesEveryUse) {
  static vx::LoadOnce<Tables> once;  // static, as a module's: its tables are never freed
  EXPECT_FALSE(once.built());
  EXPECT_EQ(once.install("m", [] { return Tables{"python"}; }).from, "python");
  EXPECT_EQ(once.get([] { return Tables{"cpp"}; }).from, "python");
  EXPECT_THROW(once.install("m", [] { return Tables{"again"}; }), std::logic_error);
  EXPECT_EQ(once.get([] { return Tables{"cpp"}; }).from, "python");
}

TEST(LoadOnce, InstallAfterACppBuildFailsNamingTheModule) {
  static vx::LoadOnce<Tables> once;  // static, as a module's: its tables are never freed
  EXPECT_EQ(once.get([] { return Tables{"cpp"}; }).from, "cpp");
  try {
    once.install("voxtrel.polish.sample", [] { return Tables{"python"}; });
    FAIL() << "the install was ignored";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("import voxtrel.polish.sample"), std::string::npos);
  }
  EXPECT_EQ(once.get([] { return Tables{"other"}; }).from, "cpp");
}

TEST(LoadOnce, FailedBuildLeavesNothing) {
  static vx::LoadOnce<Tables> once;  // static, as a module's: its tables are never freed
  EXPECT_THROW(once.install("m", []() -> Tables { throw std::runtime_error("bad pattern"); }),
               std::runtime_error);
  EXPECT_FALSE(once.built());
  EXPECT_EQ(once.install("m", [] { return Tables{"python"}; }).from, "python");
}

TEST(LoadOnce, FirstUseFromManyThreadsBuildsOnce) {
  static vx::LoadOnce<Tables> once;  // static, as a module's: its tables are never freed
  std::atomic<int> builds{0};
  std::vector<const Tables*> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      seen[i] = &once.get([&] {
        ++builds;
        return Tables{"cpp"};
      });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(builds.load(), 1);
  for (const Tables* t : seen) EXPECT_EQ(t, seen[0]);
}
