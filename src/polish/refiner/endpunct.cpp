// End punctuation: list-item periods, trailing pause marks, a lone final "。", the "？".
#include "core/text.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

bool ends_with_one_period(u32v text) {
  const std::size_t n = text.size();
  return n >= 1 && text[n - 1] == U'。' && (n == 1 || text[n - 2] != U'。');
}

u32 drop_item_period(u32v line) {
  if (ends_with_one_period(line) && tables().list_item.match(line))
    return u32(line.substr(0, line.size() - 1));
  return u32(line);
}

u32 final_punctuation(u32v text, u32v /*app_kind: the same for every kind*/) {
  std::vector<u32> lines;
  for (u32v line : vx::text::lines(text)) lines.push_back(drop_item_period(line));
  u32 out = tables().trailing_pause.sub(U"", vx::text::join(U"\n", lines));
  if (ends_with_one_period(out)) out.pop_back();
  return out;
}

u32 question_mark(u32v text) {
  const Tables& t = tables();
  u32v stripped = vx::text::rstrip(text);
  if (stripped.empty()) return u32(text);
  if (!t.question_end.found(stripped) && !t.ask_back.found(stripped)) return u32(text);
  if (u32v(U"。！？!?…").find(stripped.back()) != u32v::npos) return u32(text);
  return u32(stripped) + U"？";
}

}  // namespace vx::refiner
