// The refiner's alignment against difflib's algorithm as the core implements it (the
// reference): the same matching blocks on random, repetitive and nearly equal texts.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/seqmatch.hpp"
#include "core/text.hpp"
#include "polish/refiner/align.hpp"

namespace {

std::vector<vx::seqmatch::Match> reference(const std::u32string& a, const std::u32string& b) {
  vx::seqmatch::SequenceMatcher<char32_t> m{std::span<const char32_t>(a),
                                            std::span<const char32_t>(b)};
  return m.matching_blocks();
}

// Both searches (the adaptive one and the automaton alone) against the reference.
void expect_same(const std::u32string& a, const std::u32string& b) {
  const auto want = reference(a, b);
  ASSERT_EQ(vx::refiner::matching_blocks(a, b), want)
      << vx::text::to_utf8(a) << " | " << vx::text::to_utf8(b);
  ASSERT_EQ(vx::refiner::matching_blocks(a, b, true), want)
      << "automaton: " << vx::text::to_utf8(a) << " | " << vx::text::to_utf8(b);
}

// A text of `n` pieces drawn from `pieces`.
std::u32string draw(std::mt19937& rng, const std::vector<std::u32string>& pieces, std::size_t n) {
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::u32string out;
  for (std::size_t k = 0; k < n; ++k) out += pieces[pick(rng)];
  return out;
}

// `text` with about one character in `every` replaced, dropped or doubled.
std::u32string edit(std::mt19937& rng, const std::u32string& text, std::size_t every,
                    const std::u32string& alphabet) {
  std::uniform_int_distribution<std::size_t> roll(0, 3 * every), pick(0, alphabet.size() - 1);
  std::u32string out;
  for (char32_t c : text) {
    switch (roll(rng)) {
      case 0: out.push_back(alphabet[pick(rng)]); break;  // replaced
      case 1: break;                                      // dropped
      case 2: out.push_back(c); out.push_back(c); break;  // doubled
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace

TEST(RefinerAlign, EmptyAndTrivial) {
  expect_same(U"", U"");
  expect_same(U"是", U"");
  expect_same(U"", U"吧");
  expect_same(U"是吧", U"是吧");
  expect_same(U"abc", U"xyz");
  expect_same(U"abxcd", U"abcd");
}

TEST(RefinerAlign, RandomTexts) {
  std::mt19937 rng(7001);
  const std::u32string alphabet = U"是吧的我们a1";
  std::vector<std::u32string> pieces;
  for (char32_t c : alphabet) pieces.emplace_back(1, c);
  std::uniform_int_distribution<std::size_t> len(0, 60);
  for (int round = 0; round < 4000; ++round)
    expect_same(draw(rng, pieces, len(rng)), draw(rng, pieces, len(rng)));
}

// Long repetitive texts: the automaton takes over from difflib's walk, and must give the same
// blocks, ties included.
TEST(RefinerAlign, RepetitiveTexts) {
  std::mt19937 rng(7002);
  const std::vector<std::vector<std::u32string>> kinds = {
      {U"是吧"}, {U"是吧", U"是"}, {U"哈"}, {U"对对对", U"好的", U"嗯"}, {U"ab", U"abc", U"b"}};
  std::uniform_int_distribution<std::size_t> len(200, 1500), every(5, 400);
  for (int round = 0; round < 60; ++round) {
    const auto& pieces = kinds[round % kinds.size()];
    const std::u32string a = draw(rng, pieces, len(rng));
    expect_same(a, a);
    expect_same(a, edit(rng, a, every(rng), U"是吧哈对好的嗯abc"));
    expect_same(edit(rng, a, every(rng), U"是吧x"), a);
    expect_same(a, draw(rng, pieces, len(rng)));
  }
}

// Sentences of a dictation: mostly distinct characters with the ordinary repeats.
TEST(RefinerAlign, DictationLikeTexts) {
  std::mt19937 rng(7003);
  const std::vector<std::u32string> words = {
      U"我们", U"明天", U"上午", U"十点", U"开会", U"记得", U"带上", U"电脑", U"报告", U"然后",
      U"讨论", U"预算", U"的", U"是", U"了", U"吧", U"Python", U"2024", U"问题", U"一下"};
  const std::u32string alphabet = U"我们明天上午十点开会的是了吧问题再在";
  std::uniform_int_distribution<std::size_t> len(1, 800), every(3, 100);
  for (int round = 0; round < 200; ++round) {
    const std::u32string a = draw(rng, words, len(rng));
    expect_same(a, edit(rng, a, every(rng), alphabet));
  }
}

TEST(RefinerAlign, LongRepetitiveText) {
  std::u32string a;
  for (int k = 0; k < 6000; ++k) a += U"是吧";
  std::u32string b = a;
  b.insert(5000, U"的");
  b.erase(9000, 3);
  expect_same(a, b);
}
