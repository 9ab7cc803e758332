// The glossary sound-alikes from C++ alone: the alias tail opened through the C++ twin, a C++
// English-word test, the index cache with an injected builder (refresh, eviction, a failing
// build, eight threads), and the search's own word starts against the service.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/pinyin.hpp"
#include "outside/hanwords/hanwords.hpp"
#include "polish/soundalike/soundalike.hpp"

namespace sa = vx::soundalike;
using sa::u32;

namespace {

std::shared_ptr<const sa::HanIndex> plain_build(const std::vector<u32>& terms) {
  return std::make_shared<const sa::HanIndex>(terms);
}

std::vector<u32> terms_of(int n) { return {u32(1, static_cast<char32_t>(0x4E00 + n)) + U"川"}; }

}  // namespace

TEST(Soundalike, AliasTailOpenedThroughTheCppTwin) {
  EXPECT_EQ(sa::without_alias_tail(U"星澜 （星兰、醒澜）"), U"星澜");
  EXPECT_EQ(sa::without_alias_tail(U"Korvane(Korvain)"), U"Korvane");
  EXPECT_EQ(sa::without_alias_tail(U"（只有别名）"), U"");
  EXPECT_EQ(sa::han_glossary_terms(U"墨川（墨穿）\n\u3000星澜\t\n墨川"),
            (std::vector<u32>{U"墨川", U"星澜"}));
}

TEST(Soundalike, LatinWithACppCommonTest) {
  int asked = 0;
  const sa::Common common = [&](std::u32string_view w) {
    ++asked;
    return w == U"and";
  };
  const auto pairs = sa::sound_alikes(U"Korvain and Korvain", U"Korvane\nKorvana", common);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], (sa::Pair{U"Korvain", U"Korvane"}));
  EXPECT_EQ(pairs[1], (sa::Pair{U"Korvain", U"Korvana"}));
  EXPECT_EQ(asked, 2);  // korvain once (its repeat is not examined again), and "and"
}

TEST(Soundalike, CacheRefreshesOnAHitAndDropsTheLeastRecent) {
  sa::IndexCache cache(8, plain_build);
  for (int i = 0; i < 8; ++i) cache.get(terms_of(i));
  EXPECT_EQ(cache.builds(), 8u);
  const auto first = cache.get(terms_of(0));  // a hit: now the most recent
  EXPECT_EQ(cache.builds(), 8u);
  cache.get(terms_of(8));  // drops terms_of(1)
  EXPECT_EQ(cache.size(), 8u);
  EXPECT_EQ(cache.get(terms_of(0)), first);
  EXPECT_EQ(cache.builds(), 9u);
  cache.get(terms_of(1));
  EXPECT_EQ(cache.builds(), 10u);
}

TEST(Soundalike, AFailedBuildIsNotCached) {
  int calls = 0;
  sa::IndexCache cache(8, [&](const std::vector<u32>& terms) {
    if (++calls == 1) throw std::runtime_error("no readings");
    return plain_build(terms);
  });
  EXPECT_THROW(cache.get(terms_of(0)), std::runtime_error);
  EXPECT_EQ(cache.size(), 0u);
  const auto index = cache.get(terms_of(0));
  ASSERT_TRUE(index);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(cache.get(terms_of(0)), index);
  EXPECT_EQ(calls, 2);
}

TEST(Soundalike, CacheUnderEightThreads) {
  // A slow build, so that threads miss the same terms together and others wait on the lock.
  std::atomic<int> building{0}, most{0};
  sa::IndexCache cache(8, [&](const std::vector<u32>& terms) {
    const int now = ++building;
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --building;
    return plain_build(terms);
  });
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      for (int round = 0; round < 200; ++round) {
        const auto terms = terms_of((k + round) % 12);
        const auto index = cache.get(terms);
        const auto found = index->find(vx::pinyin::lazy_pinyin(terms[0]));
        if (!found || *found != terms[0]) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(cache.size(), 8u);
  EXPECT_GT(most.load(), 1);  // builds ran side by side: none held the lock
}

TEST(Soundalike, OwnWordStartsAgreeWithTheService) {
  const std::vector<u32> texts = {U"明天下午跟墨穿对一下方案", U"我们用飞舒的文档来写，周会纪要 ok",
                                  U"研究生命起源", U""};
  for (const u32& text : texts) {
    const sa::HanHooks hooks = sa::native_hooks(text);
    for (std::size_t i = 0; i <= text.size(); ++i)
      EXPECT_EQ(hooks.starts_a_word(text, i),
                vx::hanwords::starts_a_word(text, static_cast<std::int64_t>(i)))
          << i;
  }
}

TEST(Soundalike, HanSearchWithTheServicesOwnTests) {
  const auto pairs = sa::han_sound_alikes(U"明天下午跟墨穿对一下方案，文档放在飞舒里",
                                          U"墨川\n飞书（飞舒）");
  // 飞舒 is listed as an alias, yet it is the heard form here: the term 飞书 does not occur.
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], (sa::Pair{U"墨穿", U"墨川"}));
  EXPECT_EQ(pairs[1], (sa::Pair{U"飞舒", U"飞书"}));
}
