// Sentence breaks from the transcript: "，" back to the transcript's own sentence mark.
#include <algorithm>

#include "core/text.hpp"
#include "polish/refiner/align.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

BreakTables BreakTables::build() { return BreakTables{rx(U"[。！？]")}; }

// Pairs the content characters of `raw` and `text` through their matching blocks; each sentence
// mark in `raw` then replaces a "，" that directly follows the paired character in `text`.
u32 restore_sentence_breaks(u32v text, u32v raw) {
  const Regex& sentence_end = tables().breaks.sentence_end;
  if (vx::text::content_count(text) < static_cast<std::size_t>(CHAT_LONG_CHARS)) return u32(text);
  const std::size_t text_breaks = sentence_end.count(text), raw_breaks = sentence_end.count(raw);
  // Only when `raw` has at least two more marks than `text`: with 1 mark in `text` and 2 in `raw`,
  // 1 + 1 >= 2 returns `text` unchanged.
  if (text_breaks + 1 >= raw_breaks) return u32(text);

  // The positions are pushed in ascending order, which the lower_bound below relies on.
  std::vector<std::size_t> raw_at, out_at;
  u32 raw_content, out_content;
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (vx::text::is_content(raw[i])) raw_at.push_back(i), raw_content.push_back(raw[i]);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (vx::text::is_content(text[i])) out_at.push_back(i), out_content.push_back(text[i]);

  constexpr std::size_t kUnpaired = static_cast<std::size_t>(-1);
  std::vector<std::size_t> mapped(raw_at.size(), kUnpaired);
  // The same pairing as difflib's SequenceMatcher(None, raw, text, autojunk=False).
  for (const auto& block : matching_blocks(raw_content, out_content))
    for (std::size_t k = 0; k < block.size; ++k) mapped[block.a + k] = block.b + k;

  u32 chars(text);
  sentence_end.each(raw, [&](const re::Match& m) {
    const std::size_t p = m.start();
    // The last content character of the transcript before the mark.
    auto it = std::lower_bound(raw_at.begin(), raw_at.end(), p);
    // A mark before every content character has nothing to attach to.
    if (it == raw_at.begin()) return;
    const std::size_t index = static_cast<std::size_t>(it - raw_at.begin()) - 1;
    if (mapped[index] == kUnpaired) return;
    const std::size_t q = out_at[mapped[index]] + 1;
    // Only a "，" is swapped for one mark, so `chars` keeps its length and `out_at` positions stay
    // valid.
    if (q < chars.size() && chars[q] == U'，') chars[q] = raw[p];
  });
  return chars;
}

}  // namespace vx::refiner
