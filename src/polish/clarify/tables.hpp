// The clarify module's constants: the spelled-surname table, the pattern texts and every
// compiled pattern, built once in the module's load order and read-only after.
//
// Loading: `install` builds the tables with an opener exactly once per process (later calls
// return the tables already built and ignore their argument); `tables` returns them, building
// them first through the C++ twin (vx::assets::open_sealed) if nothing installed them yet. The
// opener is asked for the nine sealed pieces once each, in index order. An opener that throws,
// a pattern that does not compile (vx::re::error) or a pattern without a group the corrections
// read (std::invalid_argument) propagates and leaves nothing installed, so a later load can try
// again. Thread-safe; the tables live as long as the process.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "core/regex.hpp"
#include "polish/clarify/clarify.hpp"

namespace vx::clarify {

using Regex = vx::re::Regex;

// Opens the sealed piece at an index (0 to 8) into its text.
using Opener = std::function<u32(std::size_t index)>;

// A spelled form (three characters) and the character it names, in the order of the
// alternatives of _SPLIT.
struct Surname {
  u32v spelled;
  u32v surname;
};
inline constexpr std::array<Surname, 26> SPLIT_SURNAMES{{
    {U"木子李", U"李"}, {U"弓长张", U"张"}, {U"立早章", U"章"}, {U"耳东陈", U"陈"},
    {U"口天吴", U"吴"}, {U"草头黄", U"黄"}, {U"双人徐", U"徐"}, {U"文刀刘", U"刘"},
    {U"三横王", U"王"}, {U"言午许", U"许"}, {U"古月胡", U"胡"}, {U"干勾于", U"于"},
    {U"子系孙", U"孙"}, {U"双口吕", U"吕"}, {U"木易杨", U"杨"}, {U"走肖赵", U"赵"},
    {U"关耳郑", U"郑"}, {U"双木林", U"林"}, {U"人可何", U"何"}, {U"日月明", U"明"},
    {U"禾火秋", U"秋"}, {U"马大冯", U"冯"}, {U"点水潘", U"潘"}, {U"广大庆", U"庆"},
    {U"言吾语", U"语"}, {U"文武斌", U"斌"},
}};

// Pattern texts and plain texts that need no sealed piece.
inline constexpr u32v HAN = U"[一-鿿]";
inline constexpr u32v PUNCT = U"，。！？；、,.!?;";
inline constexpr u32v PAUSE_MARKS = U"，,、";
inline constexpr u32v END_MARKS = U"。！？!?";
inline constexpr u32v SENTENCE_END = U"[。！？!?\n]";

constexpr bool in(u32v set, char32_t c) noexcept { return set.find(c) != u32v::npos; }

// A compiled pattern and the indexes of the named groups a correction reads.
struct Example {
  Regex re;
  int x, y, z;
};
struct Split {
  Regex re;
  int split, z;
};
struct Change {
  Regex re;
  int x, y;
};

struct Tables {
  explicit Tables(const Opener& open);

  std::array<u32, 9> pieces;  // the opened sealed pieces, by position
  u32 boundary;               // _BOUNDARY
  u32 after;                  // _AFTER
  u32 example_source;
  Example example;            // _EXAMPLE
  u32 split_source;
  Split split;                // _SPLIT
  u32 radical_source;
  Regex radical;              // _RADICAL
  int radical_z;
  Regex radical_core;         // a radical description alone: HAN, the sealed middle, HAN
  u32 retract_source;
  Regex retract;              // _RETRACT
  Regex sentence_end;         // _SENTENCE_END
  u32 num_ch;                 // _NUM_CH
  u32 time;                   // _TIME
  u32 day;                    // _DAY
  Regex time_whole;           // _TIME, matched whole by kind
  Regex day_whole;            // _DAY, matched whole by kind
  u32 change_source;
  Change change;              // _CHANGE
  Regex subject;              // _SUBJECT

  // The surname a spelled form names (one of SPLIT_SURNAMES); empty when it is none of them.
  static u32v surname_of(u32v spelled) noexcept;
};

const Tables& install(const Opener& open);
const Tables& tables();
bool installed() noexcept;

}  // namespace vx::clarify
