#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.hpp"
#include "core/seqmatch.hpp"

using namespace vx::seqmatch;

namespace {
std::vector<std::u32string> words(std::initializer_list<const char32_t*> ws) {
  return {ws.begin(), ws.end()};
}
}  // namespace

// Expected values are difflib.SequenceMatcher(None, a, b, autojunk=False) over the same lists.
TEST(SeqMatch, TokenVector) {
  auto a = words({U"我们", U"今天", U"去", U"公园", U"散步", U"吧"});
  auto b = words({U"今天", U"我们", U"去", U"公园", U"走走", U"吧"});
  TokenMatcher m(a, b);
  // Longest is "去 公园" (a[2:4] == b[2:4]).
  EXPECT_EQ(m.find_longest_match(0, 6, 0, 6), (Match{2, 2, 2}));
  std::vector<Match> blocks{{0, 1, 1}, {2, 2, 2}, {5, 5, 1}, {6, 6, 0}};
  EXPECT_EQ(m.matching_blocks(), blocks);
  std::vector<Opcode> ops{{Tag::insert, 0, 0, 0, 1},  {Tag::equal, 0, 1, 1, 2},
                          {Tag::delete_, 1, 2, 2, 2}, {Tag::equal, 2, 4, 2, 4},
                          {Tag::replace, 4, 5, 4, 5}, {Tag::equal, 5, 6, 5, 6}};
  EXPECT_EQ(m.opcodes(), ops);
  EXPECT_DOUBLE_EQ(m.ratio(), 2.0 * 4 / 12);
}

TEST(SeqMatch, TieGoesToEarliestInAThenB) {
  // difflib: find_longest_match over "abab" / "baba" is Match(a=0, b=1, size=3).
  std::vector<int> a{1, 2, 1, 2}, b{2, 1, 2, 1};
  SequenceMatcher<int> m(a, b);
  EXPECT_EQ(m.find_longest_match(), (Match{0, 1, 3}));
  // Restricted ranges see only their part; empty ranges give (alo, blo, 0).
  EXPECT_EQ(m.find_longest_match(1, 3, 0, 2), (Match{1, 0, 2}));
  EXPECT_EQ(m.find_longest_match(3, 2, 1, 4), (Match{3, 1, 0}));
  EXPECT_THROW(m.find_longest_match(0, 5, 0, 4), std::out_of_range);
}

TEST(SeqMatch, EmptyAndFreeFunctions) {
  EXPECT_EQ(ratio(U"", U""), 1.0);
  EXPECT_EQ(ratio(U"abc", U""), 0.0);
  EXPECT_TRUE(opcodes(U"", U"").empty());
  auto ops = opcodes(U"今天天气好", U"今天天气很好");
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[1], (Opcode{Tag::insert, 4, 4, 4, 5}));
  EXPECT_EQ(tag_name(Tag::delete_), "delete");
}

TEST(SeqMatch, ReusedScratchAcrossManyCalls) {
  // Many calls on one matcher must not see stale rows from earlier calls.
  std::u32string a(300, U'啊'), b(200, U'啊');
  CodePointMatcher m(span_of(a), span_of(b));
  for (std::size_t lo = 0; lo < 100; ++lo)
    EXPECT_EQ(m.find_longest_match(lo, lo + 50, lo, 200), (Match{lo, lo, 50}));
  EXPECT_EQ(m.find_longest_match(), (Match{0, 0, 200}));
  EXPECT_DOUBLE_EQ(m.ratio(), 400.0 / 500.0);
}

TEST(Log, DroppedWithoutSinkAndDeliveredWithOne) {
  // No sink in a plain C++ process: emitting is a no-op.
  ASSERT_EQ(vx::log::sink(), nullptr);
  vx::log::emit("voxtrel.test", vx::log::Level::info, "dropped");
  static int calls = 0;
  static std::u32string last;
  ASSERT_TRUE(vx::log::install_sink([](std::string_view logger, vx::log::Level level,
                                       const vx::log::Message& msg) noexcept {
    // The sink stays for the rest of the process: other tests' lines are not this test's.
    if (logger != "voxtrel.test") return;
    ++calls;
    EXPECT_EQ(level, vx::log::Level::warning);
    last = msg.is_text ? std::u32string(msg.text) : U"utf8";
  }));
  EXPECT_FALSE(vx::log::install_sink(nullptr));  // the first sink stays
  vx::log::emit("voxtrel.test", vx::log::Level::warning, U"出错了");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(last, U"出错了");
}
