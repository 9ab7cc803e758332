// Keeping opaque spans whole: the helpers that let a rule rewrite a text around its code,
// links, addresses and paths without reaching inside them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/regex.hpp"
#include "polish/refiner/refiner.hpp"

namespace vx::refiner {

// The opaque spans of one text, scanned on first use: most rewrites match nothing and most
// texts hold no code, link or path, so the scan is paid only where a rewrite would fall.
// Holds a view of the text: the text must outlive it. Not thread-safe (one per call).
class LazySpans {
 public:
  explicit LazySpans(u32v text) : text_(text) {}
  const std::vector<Span>& spans();
  // Whether the stretch [start, end) shares a character with a span; an empty stretch (an
  // insertion point) counts when it lies strictly inside one.
  bool touches(std::size_t start, std::size_t end);
  // The span that holds offset `pos` strictly inside it (start < pos < end), if any.
  std::optional<Span> cutting(std::size_t pos);

 private:
  u32v text_;
  std::optional<std::vector<Span>> spans_;
};

// Which lines of a text a code block holds: `starts[i]` when the first character of line i
// (or, for an empty line, its place) lies inside a code block, `ends[i]` when its last
// character does. Only a fenced code block spans lines; a text without "```" has none.
struct CodeLines {
  std::vector<bool> starts, ends;
  explicit CodeLines(u32v text);
};

// `text` with every match of `re` replaced by `repl` (a template with \1 … when `is_template`,
// else literal text), except the matches that touch an opaque span, which stay as they are.
u32 sub_outside_opaque(const vx::re::Regex& re, u32v repl, u32v text, bool is_template = false);
// The same with the spans of an earlier text: rules that only ever replace characters one
// for one, outside the spans, leave the spans where they were and can share them.
u32 sub_outside_opaque(const vx::re::Regex& re, u32v repl, u32v text, LazySpans& spans,
                       bool is_template);

// Whether every opaque span of `before` is, character for character and in order, an opaque
// span of `after`: a rule that restyles a whole text checks its result with it.
bool spans_kept(u32v before, u32v after);

// Whether the characters of every opaque span of `before` stand, in order, in `after`: a
// cheaper test than spans_kept, for rewrites that only change text around the spans.
bool spans_intact(u32v before, u32v after);

// `fn` applied to each stretch of `text` between opaque spans, each handed over as a text of
// its own (its look-arounds see nothing of the spans), with the spans copied unchanged between
// the results. A text without spans goes to `fn` whole; empty stretches are not handed over.
u32 outside_opaque(u32v text, const std::function<u32(u32v)>& fn);

}  // namespace vx::refiner
