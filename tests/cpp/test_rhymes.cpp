// Common-word sound-alikes from C++ alone: the tables built through the C++ twins on first use
// from many threads (the sealed text opened by vx::assets, the lists read beside the library),
// the word-list reader, the glossary split with a caller's opener, and the search as the engine
// calls it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "polish/rhymes/rhymes.hpp"
#include "polish/rhymes/tables.hpp"

namespace rh = vx::rhymes;
using Pairs = std::vector<rh::Pair>;

TEST(Rhymes, FirstUseFromManyThreadsBuildsOnce) {
  std::vector<Pairs> out(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { out[i] = rh::common_han_sound_alikes(U"我们下周做个付盘吧"); });
  for (auto& t : threads) t.join();
  for (const auto& o : out) EXPECT_EQ(o, (Pairs{{U"付盘", U"复盘"}}));
  const rh::Tables& t = rh::tables();
  EXPECT_TRUE(t.is_pronoun_or_number(U'我'));
  EXPECT_TRUE(t.known.count(U"复盘"));
  ASSERT_NE(t.lookup(U"fu pan"), nullptr);
  EXPECT_EQ(t.lookup(U"fu pan")->front(), U"复盘");
  ASSERT_NE(t.sounds(U'和'), nullptr);
  EXPECT_EQ(t.sounds(U'好')->size(), 1u);
  EXPECT_EQ(t.sounds(U'\u3400'), nullptr);
}

TEST(Rhymes, LoadWords) {
  EXPECT_EQ(rh::load_words(U"a b\n#c\n b d"), (std::vector<std::u32string>{U"a", U"b", U"d"}));
  EXPECT_EQ(rh::load_words(U" #x\u3000y\r\n#z\u2028w"),
            (std::vector<std::u32string>{U"#x", U"y", U"w"}));
  EXPECT_TRUE(rh::load_words(U"").empty());
}

TEST(Rhymes, GlossaryWordsOpenThePatternOncePerLine) {
  int opened = 0;
  const auto open = [&] {
    ++opened;
    return std::u32string(U"[\\s、（）()]+");
  };
  EXPECT_EQ(rh::glossary_words(U"飞书（Feishu、飞鼠）\n\n 钉钉 ", open),
            (std::vector<std::u32string>{U"飞书", U"Feishu", U"飞鼠", U"钉钉"}));
  EXPECT_EQ(opened, 3);
  EXPECT_THROW(rh::glossary_words(U"a", [] () -> std::u32string { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_TRUE(rh::glossary_words(U"", [] () -> std::u32string { throw std::runtime_error("x"); }).empty());
}

TEST(Rhymes, SearchAsTheEngineCallsIt) {
  EXPECT_TRUE(rh::common_han_sound_alikes(U"我们下周做个付盘吧", U"", 0).empty());
  EXPECT_TRUE(rh::common_han_sound_alikes(U"我们下周做个付盘吧", U"飞书（复盘）").empty());
  EXPECT_TRUE(rh::common_han_sound_alikes(U"我们下周做个付盘吧", U"", 8, {U"做个付"}).empty());
  EXPECT_EQ(rh::common_han_sound_alikes(U"埋店的数据", U"", 1), (Pairs{{U"埋店", U"埋点"}}));
  EXPECT_EQ(rh::search(U"这周付盘，周抱", {U"网盘"}, 8, {U""}),
            (Pairs{{U"付盘", U"复盘"}, {U"周抱", U"周报"}}));
  // A glossary of 10,000 lines: the last line's words are excluded like the first's.
  std::u32string glossary;
  for (int i = 0; i < 10000; ++i) glossary += U"术语（别名、alias）\n";
  EXPECT_EQ(rh::common_han_sound_alikes(U"我们下周做个付盘吧", glossary).size(), 1u);
  EXPECT_TRUE(rh::common_han_sound_alikes(U"我们下周做个付盘吧", glossary + U"周会、复盘").empty());
}
