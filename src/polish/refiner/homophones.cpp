// Sure homophones: sound-alikes that are always wrong in the words around them.
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

u32 fix_sure_homophones(u32v text) {
  const Tables& t = tables();
  u32 out(text);
  for (const Rule& rule : t.sure_homophones) out = rule.pattern.sub(rule.replacement, out);
  out = t.ji_sure.sub(U"记\\1", out);
  // 记 for a note only in a text about notes, and never in one about mail or handwriting.
  if (t.note_cues.found(out) && !t.mail_cues.found(out)) out = t.ji_note.sub(U"记\\1", out);
  return out;
}

}  // namespace vx::refiner
