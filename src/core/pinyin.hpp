// Toneless pinyin of Chinese text, reproducing pypinyin 0.55.0 with its default options.
//
//   lazy_pinyin(text)   pypinyin.lazy_pinyin(text) with every option at its default: style
//                       NORMAL (no tones, "ü" written "v"), errors="default", strict=True.
//                       The text is cut into maximal runs of Han characters (pypinyin's RE_HANS
//                       set: U+3007, U+3400-4DBF, U+4E00-9FFF, U+F900-FAFF, the supplementary
//                       ideograph blocks, a few private-use code points) and runs of anything
//                       else. A run of anything else (Latin, digits, punctuation, white space,
//                       emoji...) gives one item, the run unchanged. A Han run is segmented by
//                       pypinyin's forward maximum matching over its phrase table; a phrase gives
//                       one item per character from the phrase table, a lone character its first
//                       reading in the per-character table, and a Han character with no reading
//                       gives itself. "" gives no items.
//   lazy_pinyin_views(text)  the same items as views, with no copy of each: a reading points
//                       into the static tables (valid for the life of the program), any other
//                       item into `text` (valid while it lives).
//   pinyin_dict(cp)     pypinyin's PINYIN_DICT.get(cp): the raw comma-separated toned readings
//                       ("zhōng,zhòng"), or nullopt for a code point it does not list. The view
//                       points into static data and stays valid for the life of the program.
//   to_normal(s)        pypinyin.contrib.tone_convert.to_normal(s) with default options (equal to
//                       the NORMAL style conversion): tone-marked vowels lose their marks, "ü"
//                       becomes "v", "ḿ"/"m̄"/"m̀" become "m", "ế"/"ề"/"ê̄"/"ê̌" become "ê", and every
//                       decimal digit (Unicode Nd, as Python's \d) is removed: "lǚ" -> "lv",
//                       "zhong1" -> "zhong".
//
// The tables are pypinyin's own data, exported at build time (tools/export_pinyin.py) and
// embedded in the library; they are bound on first use (microseconds) and read-only after, so
// every function is thread-safe. lazy_pinyin costs O(n · w · log b) for n characters, w the
// longest phrase (10) and b the branching of the phrase trie; no Python is involved.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::pinyin {

std::vector<std::u32string> lazy_pinyin(std::u32string_view text);
std::vector<std::u32string_view> lazy_pinyin_views(std::u32string_view text);
std::optional<std::u32string_view> pinyin_dict(char32_t cp);
std::u32string to_normal(std::u32string_view reading);

}  // namespace vx::pinyin
