// The finishing pipeline: every rule of a whole-text pass, in its fixed order.
#include "polish/refiner/opaque.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {
namespace {

// The steps that normalize and normalize_partial share, after cleaning: tightening, the
// number rewrites and sure homophones (never for a terminal), full-width punctuation. The
// number rewrites see the text between code, links and paths, never the inside of them
// (a date in a link's path or a time in inline code stays as written).
u32 shared_steps(const Tables& t, u32 out, bool terminal) {
  out = tight_han_latin(out, terminal);
  if (!terminal) {
    auto rewrite = [&t](u32v stretch) {
      u32 s = t.numbers.write_digits(stretch);
      s = t.numbers.spell_digits(s);
      s = t.numbers.group_mobile(s);
      return t.numbers.half_hour(s);
    };
    // The whole text at once, as a rule sees it; only when that reached inside a span are the
    // stretches between the spans rewritten one by one instead.
    u32 whole = rewrite(out);
    out = spans_intact(out, whole) ? std::move(whole) : outside_opaque(out, rewrite);
    out = fix_sure_homophones(out);
  }
  return fullwidth_punctuation(out);
}

}  // namespace

u32 normalize(u32v text, u32v app_kind, bool strip_wrappers, bool spaced) {
  const Tables& t = tables();
  u32 out = clean(text, strip_wrappers);
  if (!t.common.han_re.found(out)) return out;  // a text without Han is cleaned and nothing else
  const bool terminal = app_kind == U"terminal";
  out = shared_steps(t, std::move(out), terminal);
  out = final_punctuation(out, app_kind);
  out = question_mark(out);
  if (app_kind == U"chat") out = chat_style(out);
  out = letter_signoff(out);
  return spaced && !terminal ? space_han_latin(out) : out;
}

u32 normalize_partial(u32v text, u32v app_kind, bool spaced) {
  const Tables& t = tables();
  u32 out = clean(text, true);
  if (!t.common.han_re.found(out) || app_kind == U"chat") return u32();
  const bool terminal = app_kind == U"terminal";
  out = shared_steps(t, std::move(out), terminal);
  // Nothing that looks at how the whole text ends: only list items lose a lone final "。".
  out = drop_item_periods(out);
  return spaced && !terminal ? space_han_latin(out) : out;
}

}  // namespace vx::refiner
