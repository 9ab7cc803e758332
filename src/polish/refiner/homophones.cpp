// Sure homophones: sound-alikes that are always wrong in the words around them.
#include "polish/refiner/opaque.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

u32 fix_sure_homophones(u32v text) {
  const Tables& t = tables();
  // Every rule puts one Han character for another (在 -> 再, 定 -> 订, 计 -> 记) outside the
  // code, links and paths, so the spans of `text` hold for every step.
  LazySpans spans(text);
  u32 out(text);
  for (const Rule& rule : t.sure_homophones)
    out = sub_outside_opaque(rule.pattern, rule.replacement, out, spans, true);
  out = sub_outside_opaque(t.ji_sure, U"记\\1", out, spans, true);
  // 记 for a note only in a text about notes, and never in one about mail or handwriting.
  if (t.note_cues.found(out) && !t.mail_cues.found(out))
    out = sub_outside_opaque(t.ji_note, U"记\\1", out, spans, true);
  return out;
}

}  // namespace vx::refiner
