// The rhymes module's tables, built once in the module's load order and read-only after.
//
// install(pronouns_numbers, common_han, common_zh) builds them from the opened sealed text and
// the two word lists' texts exactly once per process (later calls return the tables already
// built and ignore their arguments); tables() returns them, building them first through the
// C++ twins if nothing installed them. A failure while building propagates and installs
// nothing, so a later load may try again. Thread-safe; the tables live as long as the process.
#pragma once

#include <memory>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "polish/rhymes/rhymes.hpp"

namespace vx::rhymes {

// Hashing that lets a set of u32 be asked about a u32v without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(u32v s) const noexcept { return std::hash<u32v>{}(s); }
};
struct TextEq {
  using is_transparent = void;
  bool operator()(u32v a, u32v b) const noexcept { return a == b; }
};
using TextSet = std::unordered_set<u32, TextHash, TextEq>;
using ViewSet = std::unordered_set<u32v>;  // views into texts that outlive the set

struct IndexEntry {
  std::vector<u32> key;    // lazy_pinyin of the candidates, in order
  std::vector<u32> terms;  // one or two candidates, in the order of the candidate list
};

// Built in place and never moved: `known` holds views into `candidates` and `known_text`.
struct Tables {
  Tables() = default;
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  u32 pronouns_numbers;             // _PRONOUNS_NUMBERS: its characters, first places, in order
  std::vector<u32> candidates;      // _CANDIDATES
  u32 known_text;                   // the text of common_zh.txt
  ViewSet known;                    // _KNOWN: the candidates and the words of known_text
  std::vector<IndexEntry> index;    // _INDEX, in order of first insertion of each key
  std::unordered_map<u32, std::size_t, TextHash, TextEq> index_by_key;  // joined key -> entry
  // _CHAR_SOUNDS: for code point HAN_FIRST + i, its toneless readings; listed[i] tells whether
  // PINYIN_DICT lists the code point at all.
  std::vector<std::vector<u32>> char_sounds;
  std::vector<bool> listed;

  bool is_pronoun_or_number(char32_t c) const noexcept {
    return pronouns_numbers.find(c) != u32::npos;
  }
  // The readings of a character of U+4E00–U+9FFF, or nullptr when it has no entry.
  const std::vector<u32>* sounds(char32_t c) const noexcept {
    if (!in_han_run(c) || !listed[c - HAN_FIRST]) return nullptr;
    return &char_sounds[c - HAN_FIRST];
  }
  // The terms indexed under a reading given as a joined key, or nullptr.
  const std::vector<u32>* lookup(u32v joined) const;
};

// The index key of a reading: its syllables joined by a space (a syllable never holds one).
u32 joined_key(const std::vector<u32>& syllables);

// Builds the tables from the opened pronoun-and-number text and the two lists' texts.
std::unique_ptr<Tables> build(u32v pronouns_numbers, u32v common_han, u32v common_zh);

const Tables& install(u32v pronouns_numbers, u32v common_han, u32v common_zh);
const Tables& tables();

}  // namespace vx::rhymes
