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

// ---- bounds of a pattern text -------------------------------------------------------------

constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

std::size_t mul(std::size_t a, std::size_t b) {
  if (a == 0 || b == 0) return 0;
  if (a == kUnbounded || b == kUnbounded || a > kUnbounded / b) return kUnbounded;
  return a * b;
}
std::size_t add(std::size_t a, std::size_t b) {
  if (a == kUnbounded || b == kUnbounded || a > kUnbounded - b) return kUnbounded;
  return a + b;
}

using text::is_ascii_digit;

}  // namespace

// A small reader of Python pattern syntax that computes the longest possible match. It gives up
// (false) on anything it does not know for sure.
bool tied_to_end(u32v p) {
  struct Frame {
    std::size_t best = 0;  // longest finished alternative
    std::size_t cur = 0;   // current alternative
    int kind = 0;          // 0 group, 1 look-ahead, 2 look-behind
  };
  std::vector<Frame> stack(1);
  std::size_t last_atom = 0;  // length of the atom a quantifier would apply to
  bool have_atom = false;
  bool last_top_is_end = false;  // the last thing at the top level was \Z
  const std::size_t n = p.size();
  std::size_t i = 0;
  auto atom = [&](std::size_t len) {
    stack.back().cur = add(stack.back().cur, len);
    last_atom = len;
    have_atom = true;
    if (stack.size() == 1) last_top_is_end = false;
  };
  auto zero = [&] {  // an assertion: nothing to repeat
    have_atom = false;
    if (stack.size() == 1) last_top_is_end = false;
  };
  while (i < n) {
    const char32_t c = p[i];
    if (c == U'\\') {
      if (i + 1 >= n) return false;
      const char32_t e = p[i + 1];
      i += 2;
      if (e == U'A' || e == U'G') return false;
      if (is_ascii_digit(e)) return false;  // back-reference or octal: give up
      if (e == U'Z' || e == U'z') {
        zero();
        if (stack.size() == 1) last_top_is_end = true;
        continue;
      }
      if (e == U'b' || e == U'B') {
        zero();
        continue;
      }
      if (e == U'N') {  // \N{NAME}
        if (i >= n || p[i] != U'{') return false;
        const std::size_t close = p.find(U'}', i);
        if (close == u32v::npos) return false;
        i = close + 1;
      } else if (e == U'u') {
        i += 4;
      } else if (e == U'U') {
        i += 8;
      } else if (e == U'x') {
        i += 2;
      }
      if (i > n) return false;
      atom(1);
      continue;
    }
    if (c == U'[') {
      std::size_t j = i + 1;
      if (j < n && p[j] == U'^') ++j;
      if (j < n && p[j] == U']') ++j;
      while (j < n && p[j] != U']') j += (p[j] == U'\\') ? 2 : 1;
      if (j >= n) return false;
      i = j + 1;
      atom(1);
      continue;
    }
    if (c == U'(') {
      Frame f;
      std::size_t j = i + 1;
      if (j < n && p[j] == U'?') {
        const u32v rest = p.substr(j + 1);
        if (rest.starts_with(U":")) {
          j += 2;
        } else if (rest.starts_with(U"P<")) {
          const std::size_t close = p.find(U'>', j);
          if (close == u32v::npos) return false;
          j = close + 1;
        } else if (rest.starts_with(U"=") || rest.starts_with(U"!")) {
          f.kind = 1;
          j += 2;
        } else if (rest.starts_with(U"<=") || rest.starts_with(U"<!")) {
          f.kind = 2;
          j += 3;
        } else {
          return false;  // flags, comments, named back-references, conditionals: give up
        }
      }
      stack.push_back(f);
      have_atom = false;
      i = j;
      continue;
    }
    if (c == U')') {
      if (stack.size() == 1) return false;
      Frame f = stack.back();
      stack.pop_back();
      const std::size_t len = std::max(f.best, f.cur);
      ++i;
      if (f.kind == 2 && len > kAnswerContext) return false;
      if (f.kind != 0) {
        zero();
      } else {
        atom(len);
      }
      continue;
    }
    if (c == U'|') {
      if (stack.size() == 1) return false;  // a top-level alternative need not reach the end
      Frame& f = stack.back();
      f.best = std::max(f.best, f.cur);
      f.cur = 0;
      have_atom = false;
      ++i;
      continue;
    }
    if (c == U'*' || c == U'+') return false;
    if (c == U'?') {
      ++i;
      if (i < n && (p[i] == U'?' || p[i] == U'+')) ++i;
      have_atom = false;
      continue;
    }
    if (c == U'{') {
      std::size_t j = i + 1, lo = 0, hi = 0;
      bool any = false;
      while (j < n && is_ascii_digit(p[j])) lo = lo * 10 + (p[j++] - U'0'), any = true;
      hi = lo;
      if (j < n && p[j] == U',') {
        ++j;
        bool any_hi = false;
        hi = 0;
        while (j < n && is_ascii_digit(p[j])) hi = hi * 10 + (p[j++] - U'0'), any_hi = true;
        if (!any_hi) return false;  // {n,}: unbounded
        any = true;
      }
      if (!any || j >= n || p[j] != U'}') {  // a literal "{"
        atom(1);
        ++i;
        continue;
      }
      if (!have_atom) return false;
      // The atom is already counted once; count it up to hi times.
      Frame& f = stack.back();
      if (hi == 0) return false;
      f.cur = add(f.cur, mul(last_atom, hi - 1));
      i = j + 1;
      if (i < n && (p[i] == U'?' || p[i] == U'+')) ++i;
      have_atom = false;
      continue;
    }
    if (c == U'^') return false;
    if (c == U'$') {
      zero();
      ++i;
      continue;
    }
    atom(1);  // a literal or "."
    ++i;
  }
  if (stack.size() != 1 || !last_top_is_end) return false;
  const std::size_t len = std::max(stack[0].best, stack[0].cur);
  return len <= kAnswerReach;
}

FillerTables FillerTables::build(const std::vector<u32>& opened) {
  auto sealed = [&](std::size_t i) -> u32v {
    if (i >= opened.size()) throw vx::re::error("sealed entry " + std::to_string(i) + " is missing", 0);
    return opened[i];
  };
  // In the module's load order.
  Regex lead_pause(sealed(kLeadPause));
  Regex answer_head(sealed(kAnswerHead));
  Regex tail_hum(kTailHum);
  Regex lead_nage(sealed(kLeadNage));
  std::vector<SpokenExtra> extras;
  extras.push_back({Regex(sealed(kSpokenExtras1)), U""});
  extras.push_back({Regex(sealed(kSpokenExtras2)), U"如果"});
  extras.push_back({Regex(sealed(kSpokenExtras3)), U"需要"});
  extras.push_back({Regex(kDeBeforeHuozhe), U""});
  extras.push_back({Regex(kDeAfterRenhe), U""});
  extras.push_back({Regex(sealed(kSpokenExtras6)), U"或者"});
  extras.push_back({Regex(sealed(kSpokenExtras7)), U"这"});
  Regex medial(sealed(kMedialParticle));
  Regex answer_before(sealed(kAnswerBeforeParticle));
  Regex topic(sealed(kTopicZhege));
  const bool tied = tied_to_end(sealed(kAnswerBeforeParticle));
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
