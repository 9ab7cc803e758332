// The C++ face of core/regex: what Python cannot reach (views, each(), the subject check,
// move semantics, UTF-8 construction) plus a table of readings the library relies on.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/regex.hpp"

using namespace vx::re;

namespace {

struct Case {
  const char* pattern;
  unsigned flags;
  const char32_t* text;
  std::ptrdiff_t start, end;  // span of search(); -1, -1 for no match
};

const Case kCases[] = {
    {R"(\s+)", NONE, U"a\x1c\x85\u3000b", 1, 4},
    {R"(\s)", NONE, U"\u200b\ufeff", -1, -1},
    {R"(\d+)", NONE, U"x\uff11\uff12y", 1, 3},
    {R"([^\S\n]+)", NONE, U"\n \t\n", 1, 3},
    {R"([a\S]+)", NONE, U" \u4e2dab ", 1, 4},
    {R"(\N{IDEOGRAPHIC SPACE})", NONE, U"a\u3000", 1, 2},
    {R"(a\Z)", NONE, U"a\n", -1, -1},
    {R"(a$)", NONE, U"a\n", 0, 1},
    {R"(^b)", M, U"a\nb", 2, 3},
    {R"(x{,2})", NONE, U"xxx", 0, 2},
    {R"((?P<y>\d)-(?P=y))", NONE, U"1-2 3-3", 4, 7},
    {R"([]a]+)", NONE, U"b]a", 1, 3},
    {R"(\B)", NONE, U"", -1, -1},
    {R"((?i)ABC)", NONE, U"xabc", 1, 4},
    {"a b # note\n c", X, U"abc", 0, 3},
};

}  // namespace

TEST(Regex, TableOfReadings) {
  for (const Case& c : kCases) {
    Regex r = Regex::utf8(c.pattern, c.flags);
    auto m = r.search(c.text);
    if (c.start < 0) {
      EXPECT_FALSE(m) << c.pattern;
    } else {
      ASSERT_TRUE(m) << c.pattern;
      EXPECT_EQ(m->span(), std::make_pair(c.start, c.end)) << c.pattern;
    }
  }
}

TEST(Regex, GroupsNamesAndViews) {
  Regex r(U"(?P<head>[a-z]+)(\\d)?");
  EXPECT_EQ(r.groups(), 2);
  EXPECT_EQ(r.group_index("head"), 1);
  EXPECT_EQ(r.group_index("nope"), -1);
  std::u32string s = U"\u4e2d abc!";
  auto m = r.search(s);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->group("head"), U"abc");
  EXPECT_FALSE(m->matched(2));
  EXPECT_EQ(m->span(2), std::make_pair(std::ptrdiff_t{-1}, std::ptrdiff_t{-1}));
  EXPECT_EQ(m->lastindex(), 1);
  EXPECT_EQ(m->group().data(), s.data() + 2);  // a view into the subject, not a copy
  EXPECT_THROW(m->group("nope"), std::out_of_range);
}

TEST(Regex, EachStopsEarlyAndFollowsEmptyMatchRules) {
  Regex r(U"x*");
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> spans;
  r.each(U"abxd", [&](const Match& m) { spans.push_back(m.span()); });
  const std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> want = {
      {0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 4}};
  EXPECT_EQ(spans, want);
  int n = 0;
  r.each(U"abxd", [&](const Match&) { return ++n < 2; });
  EXPECT_EQ(n, 2);
}

TEST(Regex, SubSplitFindall) {
  Regex r(U"(a)|(b)");
  EXPECT_EQ(r.sub(U"[\\1\\2]", U"cab"), U"c[a][b]");
  EXPECT_EQ(r.subn(U"-", U"aaa", 2), std::make_pair(std::u32string(U"--a"), std::size_t{2}));
  EXPECT_EQ(r.sub([](const Match& m) { return std::u32string(m.group()) + U"!"; }, U"ab"),
            U"a!b!");
  auto parts = r.split(U"xay");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(*parts[0], U"x");
  EXPECT_EQ(*parts[1], U"a");
  EXPECT_FALSE(parts[2].has_value());
  EXPECT_EQ(*parts[3], U"y");
  auto rows = r.findall(U"ba");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::u32string>{U"", U"b"}));
  EXPECT_EQ(r.count(U"abab"), 4u);
  EXPECT_EQ(escape(U"a.b \u4e2d"), U"a\\.b\\ \u4e2d");
}

TEST(Regex, ErrorsCarryPositions) {
  try {
    Regex r(U"ab\\q");
    FAIL() << "no error";
  } catch (const error& e) {
    EXPECT_EQ(e.pos, 2u);
    EXPECT_NE(std::string(e.what()).find("bad escape \\q"), std::string::npos);
  }
  EXPECT_THROW(Regex(U"(a"), error);
  EXPECT_THROW(Regex(U"a\xd800"), error);  // a literal lone surrogate
  Regex r(U"(a)");
  EXPECT_THROW(r.sub(U"\\2", U"a"), error);
  EXPECT_THROW(r.sub(U"\\g<x>", U"zzz"), error);
}

TEST(Regex, SubjectsWithSurrogatesAreRefused) {
  Regex r(U"a");
  const std::u32string bad = {U'a', static_cast<char32_t>(0xD800)};
  EXPECT_THROW(r.search(bad), std::invalid_argument);
  EXPECT_THROW(r.sub(U"b", bad), std::invalid_argument);
  const std::u32string too_big = {static_cast<char32_t>(0x110000)};
  EXPECT_THROW(r.count(too_big), std::invalid_argument);
  EXPECT_THROW(Subject{bad}, std::invalid_argument);
}

// Former bug: every call checked its whole subject, so a scan of search(text, pos) calls was
// quadratic. A Subject made once is handed to every call; the results are those of the text.
TEST(Regex, OneSubjectForAScanOfCalls) {
  const std::u32string text = U"ab 12 cd 345 e";
  const Subject subject(text);
  Regex digits(U"\\d+"), word(U"[a-z]+");
  std::vector<std::u32string> found;
  std::size_t pos = 0;
  while (auto m = digits.search(subject, pos)) {
    found.emplace_back(m->group());
    pos = m->end();
  }
  EXPECT_EQ(found, (std::vector<std::u32string>{U"12", U"345"}));
  EXPECT_EQ(word.match(subject, 6)->group(), U"cd");
  EXPECT_EQ(word.sub(U"<\\g<0>>", subject), U"<ab> 12 <cd> 345 <e>");
  EXPECT_EQ(Subject::trusted(text).view().data(), text.data());
}

TEST(Regex, PathologicalInputIsNoMatch) {
  Regex r(U"(x+x+)+y");
  std::u32string s(10000, U'x');
  EXPECT_FALSE(r.search(s));
  EXPECT_EQ(r.sub(U"", s), s);
}

TEST(Regex, MoveKeepsCompiledPattern) {
  Regex a(U"b+");
  Regex b = std::move(a);
  EXPECT_EQ(b.search(U"abbc")->span(), std::make_pair(std::ptrdiff_t{1}, std::ptrdiff_t{3}));
  EXPECT_EQ(b.pattern(), U"b+");
}

TEST(Regex, ConcurrentUse) {
  const Regex r(U"(?<=[\u4e00-\u9fff])[ \\t]+(?=[A-Za-z0-9])");
  std::u32string text;
  for (int i = 0; i < 200; ++i) text += U"\u4e2d  abc \u6587 1 ";
  const std::u32string want = r.sub(U"", text);
  std::atomic<int> bad{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t) {
    ts.emplace_back([&] {
      for (int k = 0; k < 50; ++k)
        if (r.sub(U"", text) != want) ++bad;
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(bad.load(), 0);
}

// Former bug: a match pointed at the Regex object, so moving the Regex (into a table, a vector
// that grows) left the match reading through a dangling pointer.
TEST(Regex, MatchOutlivesAMoveOfItsRegex) {
  std::u32string s = U"key=42";
  std::vector<Regex> table;
  table.emplace_back(U"(?P<k>[a-z]+)=(?P<v>\\d+)");
  auto m = table[0].search(s);
  ASSERT_TRUE(m);
  for (int k = 0; k < 64; ++k) table.emplace_back(U"x");  // the vector moves its Regexes
  Regex moved(std::move(table[0]));
  table.clear();
  EXPECT_EQ(m->group("v"), U"42");
  EXPECT_EQ(m->group_index("k"), 1);
  EXPECT_EQ(m->expand(U"\\g<v>:\\1"), U"42:key");
  ASSERT_EQ(m->group_names().size(), 2u);
}

TEST(Regex, GroupAccessIsBoundsChecked) {
  Regex r(U"(a)(b)?");
  auto m = r.search(U"a");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->matched(2));
  for (int g : {-1, 3, 1 << 30}) {
    EXPECT_THROW(m->group(g), std::out_of_range) << g;
    EXPECT_THROW(m->span(g), std::out_of_range) << g;
    EXPECT_THROW(m->matched(g), std::out_of_range) << g;
  }
  EXPECT_THROW(m->group("nope"), std::out_of_range);
}

// The tail analysis a caller uses to search only the end of a long text (it moved here from the
// refiner, which keeps its own window sizes).
TEST(Regex, TailReach) {
  struct Row {
    const char32_t* pattern;
    std::ptrdiff_t longest, behind;  // -1, -1: not tied to the end
  };
  const Row rows[] = {
      {U"好\\Z", 1, 0},
      {U"(?:好|对的)\\Z", 2, 0},
      {U"(?:[是对]|(?<![今明])天|没问题)\\Z", 3, 1},
      {U"a{2,5}\\Z", 5, 0},
      {U"\\x41\\u4e2d\\N{EM SPACE}\\Z", 3, 0},
      {U"\\bok\\Z", 2, 1},
      {U"(?<=abc)d?\\Z", 1, 3},
      {U"好", -1, -1},            // a match anywhere counts
      {U"好|对\\Z", -1, -1},      // one alternative is not tied
      {U".*好\\Z", -1, -1},       // unbounded
      {U"好+\\Z", -1, -1},
      {U"a{3,}\\Z", -1, -1},
      {U"\\A好\\Z", -1, -1},
      {U"^好\\Z", -1, -1},
      {U"(好)\\1\\Z", -1, -1},
      {U"(?i)ok\\Z", -1, -1},     // flags: not read, so not trusted
  };
  for (const Row& r : rows) {
    const auto got = tail_reach(r.pattern);
    const auto compiled = Regex(r.pattern).tail_reach();
    if (r.longest < 0) {
      EXPECT_FALSE(got) << Regex(r.pattern).pattern().size();
      EXPECT_FALSE(compiled);
      continue;
    }
    ASSERT_TRUE(got);
    ASSERT_TRUE(compiled);
    EXPECT_EQ(got->longest, static_cast<std::size_t>(r.longest));
    EXPECT_EQ(got->behind, static_cast<std::size_t>(r.behind));
    EXPECT_EQ(compiled->longest, got->longest);
  }
  EXPECT_FALSE(Regex(U"a\\Z", X).tail_reach());
}
