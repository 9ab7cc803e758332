// Sound-alike pairs from the user's glossary (the C++ face of voxtrel.polish.soundalike): words
// of a raw transcript that may stand for a glossary word the recogniser misheard. Each pair is
// (heard, meant): the form as written in the transcript, then the glossary word or term.
//
//   Latin side  sound_alikes: Latin words of the transcript within a small edit distance of a
//               Latin glossary word (same first letter, or both first letters vowels).
//   Han side    han_sound_alikes: Han spans of two to four characters whose toneless pinyin is
//               that of a Han glossary term written with other characters.
//
// The polishing engine's hint builder calls sound_alikes and then han_sound_alikes, and merges
// their pairs with the common-word pairs of the rhymes module.
//
// Glossary text: one entry a line, lines cut at Python's line breaks (str.splitlines). A line
// is a term, optionally followed by its aliases in "（…）" or "(…)" separated by "、". The sealed
// alias-tail pattern matches that alias part together with the spaces and tabs before it (and
// trailing spaces and tabs of a line without aliases); removing its matches leaves the term, as
// the engine's own glossary readers see it:
//     "Korvane (Korvain、Corvane)" -> "Korvane"      "星澜（星兰）" -> "星澜"
//
// Text is code points; offsets count code points from 0. Lower-casing is Python's full
// str.lower mapping; white space is Python's str.isspace set.
//
// Loading: the alias-tail pattern is opened and compiled once per process: `install`, from the
// text the Python module opened through voxtrel.assets._voxtrel_s, or, for a C++-only caller,
// on first use through the C++ twin of that opener. A pattern that does not compile throws.
//
// Threads: every function may run on any number of threads at once. The only state that
// changes after loading is the Han index cache (eight entries, one small mutex, never held
// while an index is built or while a caller's predicate or hook runs). The predicates and
// hooks a caller hands in are called on the calling thread, and whatever they throw ends the
// call and reaches the caller unchanged; nothing is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/regex.hpp"

namespace vx::soundalike {

using u32 = std::u32string;
using u32v = std::u32string_view;

// (heard, meant).
using Pair = std::pair<u32, u32>;

inline constexpr std::size_t MIN_LENGTH = 4;      // least length of both words of a near miss
inline constexpr std::size_t MAX_LENGTH_GAP = 2;  // largest length difference of a near miss
inline constexpr std::size_t MAX_HINTS = 5;       // most pairs either search returns
inline constexpr std::size_t HAN_MIN = 2;         // shortest Han glossary term (characters)
inline constexpr std::size_t HAN_MAX = 4;         // longest Han glossary term (characters)
inline constexpr std::size_t HAN_INDEX_CACHE = 8;  // Han indexes kept, least recently used out

// The Python module's pattern texts; the C++ code scans for the same things by hand.
inline constexpr u32v WORD_PATTERN = U"[A-Za-z][A-Za-z0-9]*";  // a Latin word
inline constexpr u32v HAN_RUN_PATTERN = U"[\u4e00-\u9fff]+";  // a run of Han characters
inline constexpr u32v VOWELS = U"aeiou";  // first letters that may differ in a near miss

// ---- loading ---------------------------------------------------------------------------------

struct Tables {
  vx::re::Regex alias_tail;  // _ALIAS_TAIL, no flags
};

// Compiles the opened alias-tail text exactly once per process; later calls return the tables
// already built. Throws vx::re::error (installing nothing) when the text does not compile.
const Tables& install(const u32& alias_tail_source);
// The tables, opened through the C++ twin of the sealed-text opener if nothing installed them.
const Tables& tables();

// A glossary line with every match of the alias-tail pattern removed.
u32 without_alias_tail(u32v line);

// ---- Latin near misses -------------------------------------------------------------------------

// Whether a Latin word (already lower-cased) is an ordinary English word. Called as the
// algorithms below say, never cached; only its answer's truth counts.
using Common = std::function<bool(u32v)>;

// Levenshtein distance with unit costs, characters compared exactly (case counts):
// edit_distance(U"", U"abc") == 3, edit_distance(U"flaw", U"lawn") == 2. O(|a|·|b|) time,
// O(|b|) memory.
std::size_t edit_distance(u32v a, u32v b);

// Whether `word` is a near miss of `name`, both lower-cased: not equal; the shorter at least
// MIN_LENGTH long; lengths at most MAX_LENGTH_GAP apart; the same first letter, or both first
// letters in "aeiou"; and edit_distance at most min(3, max(1, L / 2)), L the longer length
// (2 for four or five characters, 3 from six). The distance is computed last.
//   alike(U"Korvain", U"Korvane") true; alike(U"Corvane", U"Korvane") false;
//   alike(U"Elmora", U"Almora") true; alike(U"fenwick", U"Fenwick") false.
bool alike(u32v word, u32v name);

// The glossary words: per line, after removing the alias tail, the Latin words (an ASCII letter
// and then ASCII letters and digits, found left to right without any boundary test: "3D" holds
// "D", "abc_def" holds "abc" and "def"). A line with one Latin word gives it and `common` is not
// asked; on a line with two or more, `common` is asked about every word, lower-cased, and a
// word it calls common is left out. The first written form of a lower-cased word wins and
// keeps its place. Linear in the glossary (plus the calls of `common`).
std::vector<u32> glossary_words(u32v glossary, const Common& common);

// At most MAX_HINTS pairs (transcript word as written, glossary word). The transcript's Latin
// words are examined once per distinct written form, in order of first occurrence; a word that
// is a glossary word in any case is skipped without asking `common`, then a word `common`
// calls ordinary; each other word is paired with every glossary word it is alike, in glossary
// order. The search stops once MAX_HINTS pairs are held; pairs beyond the fifth are dropped.
std::vector<Pair> sound_alikes(u32v raw, u32v glossary, const Common& common);

// ---- Han glossary sound-alikes ---------------------------------------------------------------

// The Han glossary terms: each line without its alias tail and stripped of white space (U+3000
// included), kept when it is HAN_MIN to HAN_MAX characters, all in U+4E00–U+9FFF; a repeat of
// an earlier term is dropped. In glossary order.
std::vector<u32> han_glossary_terms(u32v glossary);

// Syllable key -> term: the key of a term is lazy_pinyin of the term read alone; of two terms
// with one key the earlier owns it. Never changed once built.
class HanIndex {
 public:
  explicit HanIndex(std::span<const u32> terms);
  // The term under the key `syllables`, or nullopt. `scratch` is working space the caller may
  // keep between calls (no allocation per lookup).
  std::optional<u32v> find(std::span<const u32> syllables, u32& scratch) const;
  std::optional<u32v> find(std::span<const u32> syllables) const;
  // (key, term) in order of entry.
  const std::vector<std::pair<std::vector<u32>, u32>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::vector<u32>, u32>> entries_;
  std::unordered_map<u32, std::size_t> by_key_;  // encoded key -> position in entries_
};

// The indexes of the `capacity` most recently used tuples of terms (equal tuples share one).
// A hit makes its entry the most recent. A miss builds outside the lock; two threads missing
// the same terms at once may both build, and the index stored first is the one kept. A build
// that throws stores nothing and the error reaches the caller. Safe on any number of threads;
// the mutex is held only to look up, refresh and insert.
class IndexCache {
 public:
  using Build = std::function<std::shared_ptr<const HanIndex>(const std::vector<u32>&)>;
  IndexCache(std::size_t capacity, Build build);

  std::shared_ptr<const HanIndex> get(const std::vector<u32>& terms);
  std::uint64_t builds() const;  // how many times `build` was called (test hook)
  std::size_t size() const;

 private:
  using Entry = std::pair<std::vector<u32>, std::shared_ptr<const HanIndex>>;
  std::size_t capacity_;
  Build build_;
  mutable std::mutex mu_;
  std::list<Entry> entries_;  // most recent first
  std::uint64_t builds_ = 0;
};

// The index of `terms` through the process-wide cache of HAN_INDEX_CACHE entries; a hit costs
// no pinyin work.
std::shared_ptr<const HanIndex> han_index(const std::vector<u32>& terms);
// How many indexes the process-wide cache has built so far.
std::uint64_t han_index_builds();

// The everyday-word tests han_sound_alikes asks; by default voxtrel.hanwords' own.
struct HanHooks {
  std::function<bool(u32v)> everyday_han;                          // a heard span or a term
  std::function<bool(u32v raw, std::size_t index)> starts_a_word;  // the whole transcript
};
// voxtrel.hanwords' own tests for one search over `raw`: starts_a_word segments `raw` once, on
// its first question, and answers every later one from that (the service segments the block of
// each offset anew). The hooks view `raw`, which must outlive them; one thread at a time.
HanHooks native_hooks(u32v raw);

// At most MAX_HINTS pairs (heard span, Han glossary term). No terms: the empty result at once,
// no pinyin work. Otherwise each maximal run of U+4E00–U+9FFF in `raw` is read once with
// lazy_pinyin; within a run all windows of two, then three, then four characters, left to
// right, are looked up by their syllables. A window gives a pair when a term was found, the
// term differs from the window, the term occurs nowhere in `raw`, everyday_han is false for
// the window and for the term, and starts_a_word(raw, window start) is true (asked in that
// order, each only when the ones before passed). A pair found again keeps its first place;
// every window is examined and the cut to MAX_HINTS comes last.
//   raw "墨穿，星兰", glossary "星澜\n墨川" -> (墨穿, 墨川), (星兰, 星澜)
// Linear in the transcript with the native hooks (each window is hashed once; whether a term
// occurs in `raw` is looked up once per term; the word starts come from one segmentation).
std::vector<Pair> han_sound_alikes(u32v raw, u32v glossary, const HanHooks& hooks);
std::vector<Pair> han_sound_alikes(u32v raw, u32v glossary);

}  // namespace vx::soundalike
