// Spoken fillers and extras (see fillers.hpp).
#include "polish/refiner/fillers.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/text.hpp"
#include "polish/refiner/opaque.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

namespace {

using vx::re::Match;
using vx::re::Regex;

// A hum at the very end, after a mark: the mark stays (look-behind), the white space before
// the hum, the hum, one end mark (never "？" or "，") and the white space after it go.
constexpr char32_t kTailHum[] = U"(?<=[，,。.！!？?…])\\s*嗯+[。.！!…]?\\s*$";
// Row 4: a "的" right before "或者" (at most one comma between); only the "的" goes.
constexpr char32_t kDeBeforeHuozhe[] = U"的(?=[，,]?或者)";
// Row 5: a "的" right after "任何".
constexpr char32_t kDeAfterRenhe[] = U"(?<=任何)的";

bool is_blank(u32v s) { return vx::text::strip(s).empty(); }


}  // namespace

bool tied_to_end(u32v p) {
  const auto reach = vx::re::tail_reach(p);
  return reach && reach->longest <= kAnswerReach && reach->behind <= kAnswerContext;
}

FillerTables FillerTables::build(const SealedTexts& sealed) {
  // In the module's load order.
  Regex lead_pause = rx(sealed[Id::kLeadPause]);
  Regex answer_head = rx(sealed[Id::kAnswerHead]);
  Regex tail_hum = rx(kTailHum);
  Regex lead_nage = rx(sealed[Id::kLeadNage]);
  std::vector<SpokenExtra> extras;
  extras.push_back({rx(sealed[Id::kSpokenExtras1]), U""});
  extras.push_back({rx(sealed[Id::kSpokenExtras2]), U"如果"});
  extras.push_back({rx(sealed[Id::kSpokenExtras3]), U"需要"});
  extras.push_back({rx(kDeBeforeHuozhe), U""});
  extras.push_back({rx(kDeAfterRenhe), U""});
  extras.push_back({rx(sealed[Id::kSpokenExtras6]), U"或者"});
  extras.push_back({rx(sealed[Id::kSpokenExtras7]), U"这"});
  Regex medial = rx(sealed[Id::kMedialParticle]);
  Regex answer_before = rx(sealed[Id::kAnswerBeforeParticle]);
  Regex topic = rx(sealed[Id::kTopicZhege]);
  const bool tied = tied_to_end(sealed[Id::kAnswerBeforeParticle]);
  return FillerTables{std::move(lead_pause), std::move(answer_head), std::move(tail_hum),
                      std::move(lead_nage),  std::move(extras),      std::move(medial),
                      std::move(answer_before), std::move(topic),    tied};
}

namespace {

// A match that took at least one character; an empty one is treated as no match, since a
// cut of nothing is no cut.
std::optional<std::size_t> cut_at(const Regex& re, u32v s) {
  auto m = re.match(s);
  if (!m || m->end() == 0) return std::nullopt;
  return m->end();
}

}  // namespace

u32 drop_leading_filler(const FillerTables& t, u32v text) {
  u32v rest = vx::text::lstrip(text);
  bool cut = false;
  if (auto m = t.lead_pause.match(rest); m && m->end() > 0) {
    const u32v after = rest.substr(m->end());
    if (m->group()[0] == U'嗯' && t.answer_head.match(after)) return u32(text);
    rest = after;
    cut = true;
  }
  if (auto end = cut_at(t.lead_nage, rest)) {
    rest = rest.substr(*end);
    if (auto again = cut_at(t.lead_pause, rest)) rest = rest.substr(*again);
    cut = true;
  }
  if (!cut) return u32(text);
  if (vx::text::strip(rest).size() < LEAD_FILLER_MIN_REST) return u32(text);
  return u32(rest);
}

u32 drop_trailing_hum(const FillerTables& t, u32v text) {
  u32 out = t.tail_hum.sub(U"", text);
  if (out != text && !is_blank(out)) return u32(vx::text::rstrip(out, U"，, "));
  return u32(text);
}

u32 drop_medial_particles(const FillerTables& t, u32v text) {
  // The clause after a particle ends at the first of these; the 吧 rule looks for 不是 in it.
  // Both pointers only move forward, so the whole pass stays linear.
  auto is_clause_end = [](char32_t c) {
    return c == U'。' || c == U'！' || c == U'？' || c == U'?' || c == U'\n';
  };
  std::size_t clause_end = 0;  // first clause end at or after the current particle's end
  std::size_t bushi = 0;       // first "不是" starting at or after the current particle's end
  bool clause_valid = false, bushi_valid = false;

  auto answer_before = [&](std::size_t start) -> bool {
    const u32v before = text.substr(0, start);
    if (!t.answer_tied_to_end || start <= kAnswerReach) return t.answer_before_particle.found(before);
    // Every match ends at `start` and is at most kAnswerReach long: search only there, with
    // enough of the text before for the look-behinds. The window starts after the text's
    // start, so the search begins at an offset (matches found are those in `before`).
    const std::size_t from = start - kAnswerReach;
    const std::size_t ctx = std::min(from, kAnswerContext);
    const u32v window = text.substr(from - ctx, start - (from - ctx));
    return t.answer_before_particle.search(window, ctx).has_value();
  };

  LazySpans spans(text);  // a particle inside code or a link's tail is not the speaker's
  auto keep_or_drop = [&](const Match& m) -> u32 {
    const u32v particle = m.group();
    if (spans.touches(m.start(), m.end()) || answer_before(m.start())) return u32(particle);
    if (particle == U"吧") {
      const std::size_t from = m.end();
      if (!clause_valid || clause_end < from) {
        clause_end = from;
        while (clause_end < text.size() && !is_clause_end(text[clause_end])) ++clause_end;
        clause_valid = true;
      }
      if (!bushi_valid || bushi < from) {
        const std::size_t f = text.find(U"不是", from);
        bushi = f == u32v::npos ? text.size() : f;
        bushi_valid = true;
      }
      if (bushi + 2 <= clause_end) return u32(particle);
    }
    return u32();
  };
  return t.medial_particle.sub(keep_or_drop, text);
}

u32 trim_spoken_extras(const FillerTables& t, u32v text) {
  // Code, links and paths keep their characters: no row rewrites inside them.
  u32 out(text);
  for (const SpokenExtra& row : t.spoken_extras)
    out = sub_outside_opaque(row.pattern, row.replacement, out);
  out = drop_medial_particles(t, out);
  return sub_outside_opaque(t.topic_zhege, U"", out);
}

// ---- the module's functions, over its tables ----------------------------------------------

// Code, links and paths stay whole: a leading cut stops where a span begins (嗯./x keeps ./x),
// and a trailing hum inside a span's tail stays.

u32 drop_leading_filler(u32v text) {
  u32 out = drop_leading_filler(tables().fillers, text);
  const std::size_t cut = text.size() - out.size();  // only a prefix is ever cut
  if (cut == 0) return out;
  LazySpans spans(text);
  if (auto span = spans.cutting(cut)) {
    if (vx::text::strip(text.substr(0, span->first)).empty()) return u32(text);
    return u32(text.substr(span->first));
  }
  return out;
}

u32 drop_trailing_hum(u32v text) {
  u32 out = drop_trailing_hum(tables().fillers, text);
  if (out.size() == text.size()) return out;  // only a suffix is ever cut
  LazySpans spans(text);
  return spans.touches(out.size(), text.size()) ? u32(text) : out;
}

u32 trim_spoken_extras(u32v text) { return trim_spoken_extras(tables().fillers, text); }
u32 drop_medial_particles(u32v text) { return drop_medial_particles(tables().fillers, text); }

}  // namespace vx::refiner
