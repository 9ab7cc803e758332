// Han-Latin tightening and spacing, and full-width punctuation after Han.
#include <algorithm>

#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {
namespace {

// The spans that protect a match. Each list is sorted and free of overlaps (the opaque spans
// and the hashtags are each found by one left-to-right scan), so within a list the last span
// starting at or before an offset is the only one that can reach past it: one binary search
// per match instead of a walk over every span.
struct Protected {
  std::vector<Span> opaque, tags;
};

// The span of `list` with the largest start <= x, if any.
const Span* last_starting_by(const std::vector<Span>& list, std::size_t x) {
  auto it = std::upper_bound(list.begin(), list.end(), x,
                             [](std::size_t v, const Span& s) { return v < s.first; });
  return it == list.begin() ? nullptr : &*(it - 1);
}

template <class Test>
bool any_span(const Protected& p, std::size_t key, Test test) {
  for (const auto* list : {&p.opaque, &p.tags})
    if (const Span* s = last_starting_by(*list, key); s && test(*s)) return true;
  return false;
}

std::vector<Span> hashtags(const SpacingTables& t, u32v text) {
  std::vector<Span> out;
  t.hashtag.each(text, [&](const re::Match& m) { out.emplace_back(m.start(), m.end()); });
  return out;
}

char32_t full_width(char32_t c) {
  switch (c) {
    case U',': return U'，';
    case U'.': return U'。';
    case U'?': return U'？';
    case U'!': return U'！';
    case U':': return U'：';
    case U';': return U'；';
    default: return c;
  }
}

}  // namespace

SpacingTables SpacingTables::build(const CommonTables& c) {
  const u32& han = c.han;
  const u32& alnum = c.alnum;
  return SpacingTables{
      rx(U"(?<=[" + han + U"])(?:[,?!:;]+|\\.(?![." + alnum + U"]))[ \\t]*"),
      rx(U"(?<=[" + han + U"])[ \\t]+(?=[" + alnum + U"])|(?<=[" + alnum +
            U"%‰°℃])[ \\t]+(?=[" + han + U"])"),
      rx(U"(?<=[" + han + U"])(?<![" + c.cn_numeral + U"])[ \\t]+(?=[" + alnum +
            U"])|(?<=[" + alnum + U"%‰°℃])[ \\t]+(?=[" + han + U"])(?![" + c.cn_numeral +
            U"])"),
      rx(U"(?<![" + alnum + U"])#[^\\s" + c.stop + U",;!?#]+"),
      rx(U"(?<=[" + han + U"])[ \\t]*(?=[" + alnum + U"]|[$¥€£+\\-]\\d)|(?<=[" + alnum +
            U"%‰°℃])[ \\t]*(?=[" + han + U"])"),
  };
}

std::vector<Span> spacing_spans(u32v text) {
  std::vector<Span> out = opaque_spans(text);
  auto tags = hashtags(tables().spacing, text);
  out.insert(out.end(), tags.begin(), tags.end());
  return out;
}

u32 tight_han_latin(u32v text, bool terminal) {
  const SpacingTables& t = tables().spacing;
  Protected p{opaque_spans(text), terminal ? std::vector<Span>{} : hashtags(t, text)};
  const Regex& pattern = terminal ? t.loose_boundary : t.loose_not_numeral;
  // A run stays when its first blank lies in a span, right before one or right after one.
  return pattern.sub(
      [&](const re::Match& m) -> u32 {
        const std::size_t s = m.start();
        bool kept = any_span(p, s + 1, [&](const Span& sp) { return sp.first <= s + 1 && s <= sp.second; });
        return kept ? u32(m.group()) : u32();
      },
      text);
}

u32 fullwidth_punctuation(u32v text) {
  const SpacingTables& t = tables().spacing;
  Protected p{opaque_spans(text), {}};  // hashtags give no protection here
  return t.half_after_han.sub(
      [&](const re::Match& m) -> u32 {
        const std::size_t s = m.start();
        if (any_span(p, s, [&](const Span& sp) { return sp.first <= s && s < sp.second; }))
          return u32(m.group());
        u32v marks = m.group();
        while (!marks.empty() && (marks.back() == U' ' || marks.back() == U'\t'))
          marks.remove_suffix(1);
        u32 out;
        for (char32_t c : marks) out.push_back(full_width(c));
        return out;
      },
      text);
}

u32 space_han_latin(u32v text) {
  const SpacingTables& t = tables().spacing;
  Protected p{opaque_spans(text), hashtags(t, text)};
  // Every boundary gets one space unless both its neighbours lie inside one span.
  return t.spaced_boundary.sub(
      [&](const re::Match& m) -> u32 {
        const std::size_t left = m.start() - 1, right = m.end();
        bool inside = any_span(p, left, [&](const Span& sp) {
          return sp.first <= left && right < sp.second;
        });
        return inside ? u32(m.group()) : u32(U" ");
      },
      text);
}

}  // namespace vx::refiner
