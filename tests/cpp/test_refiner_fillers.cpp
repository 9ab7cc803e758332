// Spoken fillers: the answer test's windowed search against the plain search of the whole text
// before each particle, and the pattern-bound reader that decides when the window is exact.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "outside/assets/assets.hpp"
#include "polish/refiner/fillers.hpp"
#include "sealed/refiner.hpp"

using namespace vx::refiner;

namespace {

// The refiner's sealed entries, opened as the module opens them.
SealedTexts sealed_texts() {
  std::vector<u32> entries;
  for (std::string_view blob : vx::sealed::refiner::kEntries)
    entries.push_back(vx::assets::open_sealed(blob));
  return SealedTexts(std::move(entries));
}

}  // namespace

TEST(RefinerFillers, SealedEntriesCompile) {
  const auto opened = sealed_texts();
  const FillerTables t = FillerTables::build(opened);
  EXPECT_TRUE(t.answer_tied_to_end);  // the shipped answer pattern takes the linear path
  EXPECT_EQ(t.spoken_extras.size(), 7u);
}

TEST(RefinerFillers, TiedToEnd) {
  EXPECT_TRUE(tied_to_end(U"好\\Z"));
  EXPECT_TRUE(tied_to_end(U"(?:好|对的)\\Z"));
  EXPECT_TRUE(tied_to_end(U"(?:[是对]|(?<![今明])天|没问题)\\Z"));
  EXPECT_TRUE(tied_to_end(U"a{2,5}\\Z"));
  EXPECT_FALSE(tied_to_end(U"好"));                // a match anywhere counts
  EXPECT_FALSE(tied_to_end(U"好|对\\Z"));          // one alternative is not tied
  EXPECT_FALSE(tied_to_end(U".*好\\Z"));           // unbounded
  EXPECT_FALSE(tied_to_end(U"好+\\Z"));
  EXPECT_FALSE(tied_to_end(U"a{3,}\\Z"));
  EXPECT_FALSE(tied_to_end(U"a{0,100}\\Z"));       // longer than the window
  EXPECT_FALSE(tied_to_end(U"\\A好\\Z"));
  EXPECT_FALSE(tied_to_end(U"^好\\Z"));
  EXPECT_FALSE(tied_to_end(U"(好)\\1\\Z"));
  EXPECT_FALSE(tied_to_end(U"(?i)ok\\Z"));        // flags: not read, so not trusted
  EXPECT_FALSE(tied_to_end(U"(?<=[^，]{40})好\\Z"));  // look-behind wider than the context
  EXPECT_FALSE(tied_to_end(U"(?:好\\Z)"));        // \Z inside a group: not read as the end
}

// The windowed answer search gives the same decisions as searching the whole text before each
// particle (the reference), on random texts built from particles, answers and long stretches.
TEST(RefinerFillers, WindowedAnswerSearchMatchesFullSearch) {
  const auto opened = sealed_texts();
  const FillerTables fast = FillerTables::build(opened);
  FillerTables slow = FillerTables::build(opened);
  slow.answer_tied_to_end = false;
  const std::vector<u32> pieces = {U"好", U"对", U"天", U"今", U"明天", U"没问题", U"啊", U"呀",
                                   U"嘛", U"吧", U"说", U"其实呢", U"，", U"。", U"不是", U"\n",
                                   U"我们", U"我觉得这个方案还不错", U"哎", U"干", U" "};
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1), len(1, 120);
  for (int round = 0; round < 3000; ++round) {
    u32 text;
    for (std::size_t k = len(rng); k > 0; --k) text += pieces[pick(rng)];
    ASSERT_EQ(drop_medial_particles(fast, text), drop_medial_particles(slow, text))
        << vx::text::to_utf8(text);
  }
}

// With an answer pattern that is not tied to the end, a match anywhere before a particle, however
// far back, holds it.
TEST(RefinerFillers, UntiedAnswerPatternSearchesTheWholeTextBefore) {
  auto opened = sealed_texts();
  opened[Id::kAnswerBeforeParticle] = U"好的";
  const FillerTables t = FillerTables::build(opened);
  EXPECT_FALSE(t.answer_tied_to_end);
  const u32 gap(500, U'字');
  EXPECT_EQ(drop_medial_particles(t, U"好的。" + gap + U"我啊，走了"),
            U"好的。" + gap + U"我啊，走了");
  EXPECT_EQ(drop_medial_particles(t, gap + U"我啊，走了，好的"), gap + U"我，走了，好的");
}

TEST(RefinerFillers, EmptyMatchIsNoCut) {
  // A leading-pause pattern that could match nothing is never taken as a cut.
  auto opened = sealed_texts();
  opened[Id::kLeadPause] = U"呃*";
  opened[Id::kLeadNage] = U"那个?";
  const FillerTables t = FillerTables::build(opened);
  EXPECT_EQ(drop_leading_filler(t, U"  我们走吧"), U"  我们走吧");
  EXPECT_EQ(drop_leading_filler(t, U"呃我们走吧"), U"我们走吧");
}
