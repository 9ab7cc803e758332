// The C++ pinyin API as later modules call it: first use from many threads at once, and the
// view pinyin_dict returns. Agreement with pypinyin itself is tested from Python.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/pinyin.hpp"

namespace {

using Items = std::vector<std::u32string>;

TEST(Pinyin, ConcurrentFirstUseAgrees) {
  const std::u32string text = U"我去银行取钱，然后在街上行走 ok 2024。";
  const Items expected = {U"wo", U"qu", U"yin", U"hang", U"qu", U"qian", U"，", U"ran", U"hou",
                          U"zai", U"jie", U"shang", U"xing", U"zou", U" ok 2024。"};
  std::vector<Items> got(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = vx::pinyin::lazy_pinyin(text); });
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, expected);
}

TEST(Pinyin, DictAndToNormal) {
  auto zhong = vx::pinyin::pinyin_dict(U'中');
  ASSERT_TRUE(zhong.has_value());
  EXPECT_EQ(*zhong, U"zhōng,zhòng");
  EXPECT_FALSE(vx::pinyin::pinyin_dict(U'a').has_value());
  EXPECT_EQ(vx::pinyin::to_normal(U"lǚ"), U"lv");
  EXPECT_EQ(vx::pinyin::to_normal(U"m̄"), U"m");
  EXPECT_TRUE(vx::pinyin::lazy_pinyin(U"").empty());
}

}  // namespace

// The views are the items of lazy_pinyin, with no copy: readings in the static tables, every
// other item in the text itself.
TEST(Pinyin, ViewsAreTheItems) {
  const std::u32string text = U"今天我们讨论一下项目的进度，然后 deadline 是下周五〇OK吗？\u9fa6";
  const auto items = vx::pinyin::lazy_pinyin(text);
  const auto views = vx::pinyin::lazy_pinyin_views(text);
  ASSERT_EQ(views.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(views[i], items[i]) << i;
  EXPECT_EQ(views[views.size() - 1].data(), text.data() + text.size() - 1);  // no reading: itself
  EXPECT_TRUE(vx::pinyin::lazy_pinyin_views(U"").empty());
}
