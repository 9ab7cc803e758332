// Sure homophones: sound-alikes that are always wrong in the words around them.
#include "polish/refiner/opaque.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

HomophoneTables HomophoneTables::build(const SealedTexts& sealed) {
  std::vector<Rule> sure;
  sure.push_back({rx(sealed[Id::kSureHomophones1]), U"再\\1一下"});
  sure.push_back({rx(sealed[Id::kSureHomophones2]), U"提前订\\1"});
  sure.push_back({rx(sealed[Id::kSureHomophones3]), U"订\\1"});
  sure.push_back({rx(sealed[Id::kSureHomophones4]), U"订\\1\\2\\3"});
  return HomophoneTables{std::move(sure), rx(sealed[Id::kJiSure]), rx(sealed[Id::kJiNote]),
                         rx(sealed[Id::kNoteCues]), rx(sealed[Id::kMailCues])};
}

u32 fix_sure_homophones(u32v text) {
  const HomophoneTables& t = tables().homophones;
  // Every rule puts one Han character for another (在 -> 再, 定 -> 订, 计 -> 记) outside the
  // code, links and paths, so the spans of `text` hold for every step.
  LazySpans spans(text);
  u32 out(text);
  for (const Rule& rule : t.sure)
    out = sub_outside_opaque(rule.pattern, rule.replacement, out, spans, true);
  out = sub_outside_opaque(t.ji_sure, U"记\\1", out, spans, true);
  // 记 for a note only in a text about notes, and never in one about mail or handwriting.
  if (t.note_cues.found(out) && !t.mail_cues.found(out))
    out = sub_outside_opaque(t.ji_note, U"记\\1", out, spans, true);
  return out;
}

}  // namespace vx::refiner
