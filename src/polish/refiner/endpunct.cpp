// End punctuation: list-item periods, trailing pause marks, a lone final "。", the "？".
#include "core/text.hpp"
#include "polish/refiner/opaque.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

EndTables EndTables::build(const SealedTexts& sealed) {
  return EndTables{
      rx(sealed[Id::kQuestionEnd]),
      rx(sealed[Id::kAskBack]),
      // Only the first mark of a run may start a match: from every mark of a long run that is
      // not at the end it would fail again at every mark (quadratic); the match is the same.
      rx(U"(?<![，,、；;])[，,、；;]+\\s*$"),
  };
}

bool ends_with_one_period(u32v text) {
  const std::size_t n = text.size();
  return n >= 1 && text[n - 1] == U'。' && (n == 1 || text[n - 2] != U'。');
}

namespace {

// `line` without a list item's lone final "。": a view into `line`, never a copy.
u32v without_item_period(const CommonTables& t, u32v line) {
  if (ends_with_one_period(line) && t.list_item.match(line)) line.remove_suffix(1);
  return line;
}

}  // namespace

u32 drop_item_period(u32v line) { return u32(without_item_period(tables().common, line)); }

u32 drop_item_periods(u32v text) {
  const CommonTables& t = tables().common;
  std::vector<u32v> lines = vx::text::lines(text);
  LazySpans spans(text);  // a line inside a code block is code: its "。" stays
  std::size_t start = 0;
  for (u32v& line : lines) {
    const std::size_t next = start + line.size() + 1;
    u32v cut = without_item_period(t, line);
    if (cut.size() != line.size() && !spans.touches(start + cut.size(), start + line.size()))
      line = cut;
    start = next;
  }
  return vx::text::join(U"\n", lines);
}

u32 final_punctuation(u32v text, u32v /*app_kind: the same for every kind*/) {
  const EndTables& t = tables().ends;
  u32 items = drop_item_periods(text);
  // Pause marks that end a link or path (",", ";") belong to it and stay.
  LazySpans spans(items);
  u32 out = t.trailing_pause.sub(
      [&](const re::Match& m) { return spans.touches(m.start(), m.end()) ? u32(m.group()) : u32(); },
      items);
  if (ends_with_one_period(out)) out.pop_back();
  return out;
}

u32 question_mark(u32v text) {
  const EndTables& t = tables().ends;
  u32v stripped = vx::text::rstrip(text);
  if (stripped.empty()) return u32(text);
  if (!t.question_end.found(stripped) && !t.ask_back.found(stripped)) return u32(text);
  if (u32v(U"。！？!?…").find(stripped.back()) != u32v::npos) return u32(text);
  return u32(stripped) + U"？";
}

}  // namespace vx::refiner
