// Opaque spans: code, links, e-mail addresses and paths, which no text rule changes.
#include "polish/refiner/opaque.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {
namespace {

// A character of an e-mail address's local part.
bool local_part(char32_t c) {
  return text::is_ascii_alnum(c) || c == U'.' || c == U'_' || c == U'%' || c == U'+' || c == U'-';
}

// _OPAQUE's seven alternatives. A run of e-mail local-part characters is tried as an address
// only from its first character (`guarded`): trying it from every character of a long run
// costs quadratic time and finds nothing new, since the run up to "@" is the same from any of
// them. The one case where the scan resumes inside such a run, right after an earlier span,
// is served by the unguarded form anchored there (opaque_spans).
u32 opaque_source(const u32& stop, bool guarded) {
  const u32 tail = U"[^\\s" + stop + U"]*";
  return U"```.*?```"
         U"|`[^`\\n]+`"
         U"|(?:https?://|ftp://|www\\.)[A-Za-z0-9.\\-_~%:@]+(?:[/?#]" + tail + U")?"
         U"|" + u32(guarded ? U"(?<![A-Za-z0-9._%+\\-])" : U"") +
         U"[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+"
         U"|(?<![A-Za-z0-9])(?:~|\\.{1,2})/" + tail +
         U"|(?<![A-Za-z0-9/:.])/[A-Za-z0-9._\\-]+/" + tail +
         U"|(?<![A-Za-z0-9])[A-Za-z]:\\\\" + tail;
}

}  // namespace

OpaqueTables OpaqueTables::build(const CommonTables& common) {
  return OpaqueTables{rx(opaque_source(common.stop, true), re::S),
                      rx(opaque_source(common.stop, false), re::S)};
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::vector<Span> opaque_spans(u32v text) {
  const OpaqueTables& t = tables().opaque;
  std::vector<Span> spans;
  // Every span holds a backtick, a slash, an "@", a backslash or begins with "www.": a text
  // with none of them (most dictations) has no span, and is not scanned.
  if (text.find_first_of(U"`/@\\") == u32v::npos && text.find(U"www.") == u32v::npos) return spans;
  const re::Subject subject(text);  // checked once for every scan below
  std::size_t pos = 0;
  for (;;) {
    // The guarded scan gives the spans of the plain scan, except where a span ends inside a
    // run of address characters (a link's host followed by "+"): there the plain scan would
    // try an address from that very offset, which the guard refuses. Stop there and try every
    // alternative unguarded, anchored at that offset, then scan on.
    std::size_t resume = kNone;
    t.opaque.each(
        subject,
        [&](const re::Match& m) {
          spans.emplace_back(m.start(), m.end());
          const std::size_t end = m.end();
          if (end < text.size() && local_part(text[end - 1]) && local_part(text[end])) {
            resume = end;
            return false;
          }
          return true;
        },
        pos);
    if (resume == kNone) return spans;
    pos = resume;
    if (auto m = t.opaque_at.match(subject, pos); m && m->end() > m->start()) {
      spans.emplace_back(m->start(), m->end());
      pos = m->end();
    }
  }
}

const std::vector<Span>& LazySpans::spans() {
  if (!spans_) spans_ = opaque_spans(text_);
  return *spans_;
}

// The spans are in increasing order and never overlap: the first one that ends after `pos`
// is the only one that can hold it or lie after it nearest.
static std::vector<Span>::const_iterator first_ending_after(const std::vector<Span>& spans,
                                                           std::size_t pos) {
  return std::upper_bound(spans.begin(), spans.end(), pos,
                          [](std::size_t p, const Span& s) { return p < s.second; });
}

bool LazySpans::touches(std::size_t start, std::size_t end) {
  const std::vector<Span>& all = spans();
  auto it = first_ending_after(all, start);
  if (it == all.end()) return false;
  return start == end ? it->first < start : it->first < end;
}

std::optional<Span> LazySpans::cutting(std::size_t pos) {
  const std::vector<Span>& all = spans();
  auto it = first_ending_after(all, pos);
  if (it != all.end() && it->first < pos) return *it;
  return std::nullopt;
}

CodeLines::CodeLines(u32v text) {
  std::vector<Span> blocks;
  if (text.find(U"```") != u32v::npos)
    for (const Span& s : opaque_spans(text))
      if (text.substr(s.first, s.second - s.first).find(U'\n') != u32v::npos) blocks.push_back(s);
  auto inside = [&](std::size_t pos) {
    for (const Span& s : blocks)
      if (s.first <= pos && pos < s.second) return true;
    return false;
  };
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(U'\n', start);
    if (end == u32v::npos) end = text.size();
    // An empty line inside a block sits between two of its line feeds.
    const bool first = end > start ? inside(start) : start > 0 && inside(start - 1) && inside(start);
    starts.push_back(first);
    ends.push_back(end > start ? inside(end - 1) : first);
    if (end == text.size()) break;
    start = end + 1;
  }
}

u32 sub_outside_opaque(const vx::re::Regex& re, u32v repl, u32v text, bool is_template) {
  LazySpans spans(text);
  return sub_outside_opaque(re, repl, text, spans, is_template);
}

u32 sub_outside_opaque(const vx::re::Regex& re, u32v repl, u32v text, LazySpans& spans,
                       bool is_template) {
  return re.sub(
      [&](const vx::re::Match& m) -> u32 {
        if (spans.touches(m.start(), m.end())) return u32(m.group());
        return is_template ? re.expand(m, repl) : u32(repl);
      },
      text);
}

bool spans_intact(u32v before, u32v after) {
  std::size_t from = 0;
  for (const Span& s : opaque_spans(before)) {
    const std::size_t at = after.find(before.substr(s.first, s.second - s.first), from);
    if (at == u32v::npos) return false;
    from = at + (s.second - s.first);
  }
  return true;
}

bool spans_kept(u32v before, u32v after) {
  const std::vector<Span> old_spans = opaque_spans(before);
  if (old_spans.empty()) return true;
  const std::vector<Span> new_spans = opaque_spans(after);
  std::size_t j = 0;
  for (const Span& s : old_spans) {
    const u32v piece = before.substr(s.first, s.second - s.first);
    while (j < new_spans.size() &&
           after.substr(new_spans[j].first, new_spans[j].second - new_spans[j].first) != piece)
      ++j;
    if (j == new_spans.size()) return false;
    ++j;
  }
  return true;
}

u32 outside_opaque(u32v text, const std::function<u32(u32v)>& fn) {
  const std::vector<Span> spans = opaque_spans(text);
  if (spans.empty()) return fn(text);
  u32 out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (const Span& s : spans) {
    if (s.first > pos) out += fn(text.substr(pos, s.first - pos));
    out += text.substr(s.first, s.second - s.first);
    pos = s.second;
  }
  if (pos < text.size()) out += fn(text.substr(pos));
  return out;
}

}  // namespace vx::refiner
