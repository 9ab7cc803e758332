// Splitting a directive off a dictation: a restated directive first, then the final clause.
#include <optional>

#include "core/text.hpp"
#include "core/unicode.hpp"
#include "polish/directives/directives.hpp"
#include "polish/directives/tables.hpp"

namespace vx::directives {
namespace {

// Removed from the end of the body: the two commas and the ASCII blank, nothing else (a line
// feed after a comma stops the removal, so that comma stays).
constexpr char32_t kBodyTrail[] = U"，, ";

std::size_t word_chars(u32v s) {
  std::size_t n = 0;
  for (char32_t c : s)
    if (vx::uni::is_word(c)) ++n;
  return n;
}

}  // namespace

std::optional<Found> last_clause(u32v text) {
  const Tables& t = tables();
  auto m = t.last_clause.search(text);
  if (!m) return std::nullopt;
  const u32v tail = vx::text::strip(m->group(t.last_tail));
  if (tail.size() > MAX_CHARS) return std::nullopt;
  if (t.not_directive.match(tail)) return std::nullopt;
  auto prefix = t.addressee.match(tail);
  const bool addressed = prefix && prefix->end() > 0;
  const u32v sep = m->group(t.last_sep);
  const bool after_comma = sep == U"，" || sep == U",";
  const u32v clause = addressed ? tail.substr(prefix->end()) : tail;
  auto d = parse(clause, tail, addressed, after_comma);
  if (!d) return std::nullopt;
  return Found{m->start(t.last_tail), std::move(*d)};
}

std::pair<u32, std::optional<Directive>> split_directive(u32v raw) {
  const Tables& t = tables();
  const u32v text = vx::text::strip(raw);
  std::optional<Found> found = corrected(text);
  if (!found) found = last_clause(text);
  if (!found) return {u32(raw), std::nullopt};

  u32v body = vx::text::rstrip(text.substr(0, found->first), kBodyTrail);
  // A filler left dangling after the body's last end mark ends the body at that mark.
  if (auto ok = t.bare_ok.search(body); ok && ok->start() > 0)
    body = vx::text::rstrip(body.substr(0, ok->start() + 1), kBodyTrail);
  if (word_chars(body) < MIN_BODY_CHARS) return {u32(raw), std::nullopt};
  return {u32(vx::text::strip(body)), std::move(found->second)};
}

}  // namespace vx::directives
