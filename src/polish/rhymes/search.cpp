// The common-word sound-alike search: glossary words, blocking, runs, windows, readings.
#include <algorithm>
#include <memory>
#include <mutex>

#include "core/pinyin.hpp"
#include "core/regex.hpp"
#include "core/text.hpp"
#include "outside/assets/assets.hpp"
#include "outside/hanwords/hanwords.hpp"
#include "polish/rhymes/rhymes.hpp"
#include "polish/rhymes/tables.hpp"
#include "sealed/rhymes.hpp"

namespace vx::rhymes {
namespace {

// The split pattern compiled from the last text an opener gave; recompiled only when the
// text changes (a test may replace the opener).
std::shared_ptr<const vx::re::Regex> split_pattern(const u32& source) {
  static std::mutex mu;
  static u32 last_source;
  static std::shared_ptr<const vx::re::Regex> last;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (last && last_source == source) return last;
  }
  auto fresh = std::make_shared<const vx::re::Regex>(source);  // compiled outside the lock
  std::lock_guard<std::mutex> lock(mu);
  last_source = source;
  last = fresh;
  return fresh;
}

// The offsets of `raw` that no window may touch: every occurrence of a blocking text, and the
// spans of the hints found so far. Occurrences are found lazily, as far as the windows reach,
// so the cost follows the part of the transcript the search visits, not its whole length.
class Blocked {
 public:
  Blocked(u32v raw, const std::vector<u32>& first, const std::vector<u32>& second)
      : raw_(raw) {
    auto add = [&](const u32& text) {
      if (text.empty() || text.size() > raw_.size()) return;  // blocks nothing / never occurs
      auto it = std::find_if(by_length_.begin(), by_length_.end(),
                             [&](const Group& g) { return g.length == text.size(); });
      if (it == by_length_.end()) {
        by_length_.push_back({text.size(), {}});
        it = by_length_.end() - 1;
      }
      it->texts.insert(text);
    };
    for (const u32& t : first) add(t);
    for (const u32& t : second) add(t);
  }

  // True when any offset of [a, b) is blocked.
  bool any(std::size_t a, std::size_t b) {
    scan_to(b);
    reach(b);
    for (std::size_t i = a; i < b; ++i)
      if (marked_[i]) return true;
    return false;
  }

  void mark(std::size_t a, std::size_t b) {
    reach(b);
    std::fill(marked_.begin() + a, marked_.begin() + b, 1);
  }

 private:
  struct Group {
    std::size_t length;
    TextSet texts;
  };
  // The marks cover [0, end) at least: they grow with the search, not with the transcript.
  void reach(std::size_t end) {
    if (marked_.size() < end) marked_.resize(std::max(end, std::min(raw_.size(), 2 * marked_.size())), 0);
  }
  // Marks every occurrence that starts before `end`.
  void scan_to(std::size_t end) {
    for (; scanned_ < end; ++scanned_) {
      for (const Group& g : by_length_) {
        if (scanned_ + g.length > raw_.size()) continue;
        if (g.texts.find(raw_.substr(scanned_, g.length)) != g.texts.end())
          mark(scanned_, scanned_ + g.length);
      }
    }
  }

  u32v raw_;
  std::vector<unsigned char> marked_;
  std::vector<Group> by_length_;
  std::size_t scanned_ = 0;
};

// The insertion-ordered set of pairs found.
class Hints {
 public:
  bool add(const u32& heard, const u32& term) {
    u32 key = heard;
    key.push_back(U'\0');
    key += term;
    if (!keys_.insert(std::move(key)).second) return false;
    pairs_.emplace_back(heard, term);
    return true;
  }
  std::size_t size() const { return pairs_.size(); }
  std::vector<Pair> take() { return std::move(pairs_); }

 private:
  TextSet keys_;
  std::vector<Pair> pairs_;
};

}  // namespace

std::vector<u32> glossary_words(u32v glossary, const SplitOpener& open) {
  std::vector<u32> words;
  for (const u32& line : vx::text::splitlines(glossary)) {
    const auto pattern = split_pattern(open());
    for (const auto& piece : pattern->split_views(line)) {
      if (!piece) continue;  // a group that took no part (only a pattern with groups has one)
      const u32v stripped = vx::text::strip(*piece);
      if (!stripped.empty()) words.emplace_back(stripped);
    }
  }
  return words;
}

std::vector<Pair> search(u32v raw, const std::vector<u32>& glossary_words, std::int64_t limit,
                         const std::vector<u32>& reserved) {
  if (limit <= 0) return {};
  const Tables& t = tables();
  const auto want = static_cast<std::uint64_t>(limit);

  Blocked blocked(raw, glossary_words, reserved);
  const TextSet excluded(glossary_words.begin(), glossary_words.end());
  Hints hints;
  TextSet seen;
  int windows = 0, probes = 0, checks = 0;

  std::vector<std::size_t> left, right;
  std::vector<const std::vector<u32>*> readings;
  std::vector<std::size_t> odometer;
  std::vector<u32> combination;

  std::size_t pos = 0;
  while (pos < raw.size()) {
    if (!in_han_run(raw[pos])) {
      ++pos;
      continue;
    }
    const std::size_t base = pos;
    while (pos < raw.size() && in_han_run(raw[pos])) ++pos;
    const u32v run = raw.substr(base, std::min(pos - base, RUN_CUT));
    const std::size_t n = run.size();

    // Known-word extents: the earliest start and latest end of the known words of two to six
    // characters covering each position.
    left.resize(n);
    right.resize(n);
    for (std::size_t i = 0; i < n; ++i) left[i] = i, right[i] = i + 1;
    for (std::size_t s = 0; s < n; ++s) {
      for (std::size_t len = 2; len <= 6 && s + len <= n; ++len) {
        if (t.known.find(run.substr(s, len)) == t.known.end()) continue;
        for (std::size_t a = s; a < s + len; ++a) {
          left[a] = std::min(left[a], s);
          right[a] = std::max(right[a], s + len);
        }
      }
    }

    for (std::size_t start = 0; start + 1 < n; ++start) {
      for (std::size_t size : {std::size_t{3}, std::size_t{2}}) {
        const std::size_t end = start + size;
        if (end > n) continue;
        if (++windows > MAX_WINDOWS) return hints.take();
        const u32v heard = run.substr(start, size);
        if (seen.find(heard) != seen.end()) continue;
        if (t.known.find(heard) != t.known.end()) continue;
        if (vx::hanwords::everyday_han(heard)) continue;
        if (std::any_of(heard.begin(), heard.end(),
                        [&](char32_t c) { return t.is_pronoun_or_number(c); }))
          continue;
        if (left[start] < start || right[end - 1] > end) continue;
        if (blocked.any(base + start, base + end)) continue;
        const u32 heard_text(heard);
        seen.insert(heard_text);

        // The readings of each character; one without readings gives no combination.
        readings.clear();
        bool all = true;
        for (char32_t c : heard) {
          const std::vector<u32>* r = t.sounds(c);
          if (r == nullptr || r->empty()) {
            all = false;
            break;
          }
          readings.push_back(r);
        }
        if (!all) continue;

        // Combinations in itertools.product order: the last character's reading turns fastest.
        odometer.assign(size, 0);
        std::vector<u32> confirmation;
        bool confirmed_known = false;
        while (true) {
          if (++probes > MAX_PROBES) return hints.take();
          combination.clear();
          for (std::size_t k = 0; k < size; ++k) combination.push_back((*readings[k])[odometer[k]]);
          const std::vector<u32>* terms = t.lookup(joined_key(combination));
          if (terms != nullptr) {
            if (++checks > MAX_CHECKS) return hints.take();
            if (!confirmed_known) {
              confirmation = vx::pinyin::lazy_pinyin(heard);
              confirmed_known = true;
            }
            if (confirmation == combination) {
              if (!vx::hanwords::replaceable(raw, static_cast<std::int64_t>(base + start),
                                             static_cast<std::int64_t>(base + end))) {
                seen.erase(heard_text);  // the same text may be tried at a later place
              } else {
                for (const u32& term : *terms) {
                  if (excluded.find(term) != excluded.end()) continue;
                  hints.add(heard_text, term);
                  blocked.mark(base + start, base + end);
                  if (hints.size() >= want) return hints.take();
                }
              }
            }
          }
          // Next combination.
          std::size_t k = size;
          while (k > 0) {
            --k;
            if (++odometer[k] < readings[k]->size()) break;
            odometer[k] = 0;
            if (k == 0) {
              k = size + 1;  // every combination done
              break;
            }
          }
          if (k == size + 1) break;
        }
      }
    }
  }
  return hints.take();
}

std::vector<Pair> common_han_sound_alikes(u32v raw, u32v glossary, std::int64_t limit,
                                          const std::vector<u32>& reserved) {
  if (limit <= 0) return {};
  namespace sealed = vx::sealed::rhymes;
  // The C++ twin gives the same text every time: it is opened once, at the first line.
  u32 opened;
  bool open = false;
  const std::vector<u32> words = glossary_words(glossary, [&] {
    if (!open) {
      opened = vx::assets::open_sealed(sealed::entry(sealed::Id::kGlossarySplit));
      open = true;
    }
    return opened;
  });
  return search(raw, words, limit, reserved);
}

}  // namespace vx::rhymes
