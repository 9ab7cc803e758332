// The Latin side: near misses of glossary words by edit distance.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/text.hpp"
#include "core/unicode.hpp"
#include "polish/soundalike/soundalike.hpp"

namespace vx::soundalike {
namespace {

// The Latin words of a text, left to right, without overlap (the matches of WORD_PATTERN);
// f returns false to stop.
template <class F>
void each_word(u32v text, F&& f) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!vx::text::is_ascii_letter(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && vx::text::is_ascii_alnum(text[j])) ++j;
    // Returning false from f ends the scan at once, so sound_alikes can stop reading the
    // transcript as soon as it holds MAX_HINTS pairs.
    if (!f(text.substr(i, j - i))) return;
    i = j;
  }
}

// Latin words are ASCII, so lower-casing them is ASCII lower-casing.
u32 ascii_lower(u32v word) {
  u32 out(word);
  for (char32_t& c : out) c = vx::text::ascii_lower(c);
  return out;
}

bool is_vowel(char32_t c) { return VOWELS.find(c) != u32v::npos; }

// The near-miss test on two texts already lower-cased.
bool alike_lowered(u32v a, u32v b) {
  // Identical texts are never a near miss; after the length checks, the first letters must match
  // or both be vowels, so "apple" and "ample" pass this step but "pear" and "bear" do not.
  if (a == b) return false;
  const std::size_t shorter = std::min(a.size(), b.size());
  const std::size_t longer = std::max(a.size(), b.size());
  if (shorter < MIN_LENGTH) return false;
  if (longer - shorter > MAX_LENGTH_GAP) return false;
  if (a[0] != b[0] && !(is_vowel(a[0]) && is_vowel(b[0]))) return false;
  // The allowed distance is half the longer length, held between 1 and 3: a longer length of 4
  // allows 2, and 10 allows 3.
  const std::size_t limit = std::min<std::size_t>(3, std::max<std::size_t>(1, longer / 2));
  return edit_distance(a, b) <= limit;
}

}  // namespace

// The Levenshtein distance, computed with two rows of b.size() + 1 cells; an empty a gives
// b.size().
std::size_t edit_distance(u32v a, u32v b) {
  std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j)
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                             previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    // After the swap, previous holds the finished row, which is why the result is read from
    // previous.
    std::swap(previous, current);
  }
  return previous[b.size()];
}

bool alike(u32v word, u32v name) {
  return alike_lowered(vx::uni::lower(word), vx::uni::lower(name));
}

std::vector<u32> glossary_words(u32v glossary, const Common& common) {
  std::vector<u32> forms;
  std::unordered_set<u32> entered;  // lower-cased
  std::vector<u32v> words;
  for (const u32& line : vx::text::splitlines(glossary)) {
    const u32 term = without_alias_tail(line);
    words.clear();
    each_word(term, [&](u32v w) {
      words.push_back(w);
      return true;
    });
    for (u32v w : words) {
      u32 lowered = ascii_lower(w);
      // A word of a term with several words is dropped when common accepts it, but a term with one
      // word is kept even if it is common; each word enters once, case ignored, in its first
      // written form.
      if (words.size() > 1 && common(lowered)) continue;
      if (entered.insert(std::move(lowered)).second) forms.emplace_back(w);
    }
  }
  return forms;
}

std::vector<Pair> sound_alikes(u32v raw, u32v glossary, const Common& common) {
  const std::vector<u32> names = glossary_words(glossary, common);
  std::vector<u32> lowered_names;
  lowered_names.reserve(names.size());
  for (const u32& n : names) lowered_names.push_back(ascii_lower(n));
  const std::unordered_set<u32v> known(lowered_names.begin(), lowered_names.end());

  std::vector<Pair> hints;
  std::unordered_set<u32v> examined;  // written forms, views into raw
  each_word(raw, [&](u32v word) {
    if (!examined.insert(word).second) return true;
    const u32 lowered = ascii_lower(word);
    // Glossary words in any case, and words that common accepts, are never hints.
    if (known.count(lowered) || common(lowered)) return true;
    for (std::size_t k = 0; k < names.size(); ++k)
      if (alike_lowered(lowered, lowered_names[k])) hints.emplace_back(u32(word), names[k]);
    return hints.size() < MAX_HINTS;
  });
  if (hints.size() > MAX_HINTS) hints.resize(MAX_HINTS);
  return hints;
}

}  // namespace vx::soundalike
