// The directives module's tables: the lookup tables, the stored pieces and every compiled
// pattern, built once and read-only after.
//
// Members are declared in the module's load order, so the constructor builds them in that order
// and asks for the 47 sealed pieces in the order the module promises: once each for pieces 0 to
// 24 and 34 to 46, and once per builder call for the builders' pieces 25 to 33 (the emoji
// builder is called four times, the translation and tone builders twice each).
//
// Loading (core/load_once.hpp): `install` builds the tables with an opener once per process, and
// throws std::logic_error when they already exist (built by C++ first, the opener would go
// unused); `tables` returns them, building them first through the C++ twin
// (vx::assets::open_sealed) if nothing installed them yet. An
// opener that throws, a pattern that does not compile (vx::re::error) or a pattern that lacks a
// group the operations read (std::invalid_argument) propagates and leaves nothing installed, so a
// later load can try again. Thread-safe; the tables live as long as the process.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/named_patterns.hpp"
#include "core/regex.hpp"
#include "polish/directives/directives.hpp"

namespace vx::directives {

using Regex = vx::re::Regex;

// Opens the sealed piece at an index (0 to 46) into its text.
using Opener = std::function<u32(std::size_t index)>;

// The default of `what` in the emoji builder: zero to six Han ideographs or ASCII letters, as
// few as possible.
inline constexpr char32_t kDefaultWhat[] = U"[一-鿿A-Za-z]{0,6}?";
inline constexpr char32_t kDefaultEmoji[] = U"😊";

// ---- the builders (pattern texts; the tables compile them) ------------------------------
// `pattern` unchanged, or "(?:" + pattern + ")?" when `loose`.
u32 optional(u32v pattern, bool loose);
// "^" position "(?:再)?" optional(25) 26 what ")(?:的)?" noun 27, opening 25 to 27 anew.
u32 emoji_source(const Opener& open, u32v position, bool loose, u32v what, u32v noun);
// "^(?:把|将)?(?P<ref>" ref ")?(?:帮我)?" optional(28) "(?P<lang>" languages 29.
u32 translate_source(const Opener& open, u32v ref, bool loose);
// "^(?:把|将)?(?P<ref>" ref 30 optional(31) 32 tone words (longest first) 33.
u32 tone_source(const Opener& open, u32v ref, bool loose);

struct EmojiWord {
  Regex word;  // searched inside the spoken name of the emoji
  u32 emoji;
};

// A pattern and the indexes of the named groups the operations read.
struct EmojiPattern {
  Regex re;
  int what, n;
};
struct RefPattern {  // translation (value = lang), tone (value = tone)
  Regex re;
  int ref, value;
};

struct Tables {
  explicit Tables(const Opener& open);

  Regex addressee;       // _ADDRESSEE (0)
  Regex not_directive;   // _NOT_DIRECTIVE (1)
  Regex last_clause;     // _LAST_CLAUSE
  int last_sep, last_tail;
  u32 ref;               // _REF (2)
  std::vector<EmojiWord> emoji_words;  // _EMOJI_WORDS, 28 rows (3 to 19 stored)
  u32 bare_emoji;        // _BARE_EMOJI (20)
  u32 position;          // _POSITION (21)
  std::vector<std::pair<u32, int>> counts;  // _COUNTS
  std::vector<std::pair<u32, u32>> langs;   // _LANGS
  std::vector<std::pair<u32, u32>> tones;   // _TONES
  Regex concise;         // _CONCISE (22, 23)
  int concise_ref, concise_ref2;
  u32 emoji_noun;        // the default noun of the emoji builder (24)
  EmojiPattern emoji, emoji_loose, emoji_bare, emoji_bare_loose;
  RefPattern translate, translate_loose;
  RefPattern tone, tone_loose;
  Regex bracket;         // _BRACKET (34)
  Regex clause_split;    // _CLAUSE_SPLIT
  Regex clause_split_kept;  // the same, the separator captured (kept by split)
  Regex list;            // _LIST (35, 36)
  int list_ref;
  Regex bare_ok;           // _BARE_OK (37)
  Regex correction_alone;  // _CORRECTION_ALONE (38)
  Regex correction_head;   // _CORRECTION_HEAD (39)
  Regex clause;            // _CLAUSE
  // _STARTS_LIKE: "emoji" (40), "translate" (41), "tone" (42), "list" (43, 44), in that order.
  std::array<std::pair<u32, Regex>, 4> starts_like;
  Regex never;          // _NEVER
  Regex ref_anywhere;   // _REF_ANYWHERE (45)
  Regex help_words;     // _HELP_WORDS (46)

  // The _STARTS_LIKE pattern of a kind, or _NEVER.
  const Regex& starts_like_for(u32v kind) const;

  // Every compiled pattern, by the name Python sees it under, in load order (a test hook).
  vx::re::PatternTable patterns() const;
};

const Tables& install(const Opener& open);
const Tables& tables();
bool installed() noexcept;

}  // namespace vx::directives
