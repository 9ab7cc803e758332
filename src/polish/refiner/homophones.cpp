// Sure homophones: sound-alikes that are always wrong in the words around them.
#include "polish/refiner/opaque.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

u32 fix_sure_homophones(u32v text) {
  const Tables& t = tables();
  // Code, links and paths keep their characters: the rules see the text between them.
  u32 out = outside_opaque(text, [&t](u32v stretch) {
    u32 s(stretch);
    for (const Rule& rule : t.sure_homophones) s = rule.pattern.sub(rule.replacement, s);
    return t.ji_sure.sub(U"记\\1", s);
  });
  // 记 for a note only in a text about notes, and never in one about mail or handwriting.
  if (t.note_cues.found(out) && !t.mail_cues.found(out))
    out = outside_opaque(out, [&t](u32v stretch) { return t.ji_note.sub(U"记\\1", stretch); });
  return out;
}

}  // namespace vx::refiner
