// Applying emoji and bracket directives.
#include <string>
#include <vector>

#include "core/seqmatch.hpp"
#include "core/text.hpp"
#include "core/unicode.hpp"
#include "polish/directives/directives.hpp"
#include "polish/directives/tables.hpp"

namespace vx::directives {
namespace {

// Python's str.strip() says a piece is blank.
bool blank(u32v s) { return vx::text::strip(s).empty(); }

}  // namespace

u32 apply_emoji(u32v text, u32v emoji) {
  u32v body = vx::text::rstrip(text);
  if (!body.empty() && body.back() == U'。') body.remove_suffix(1);  // "。。" keeps one
  u32 out(body);
  out += emoji;
  return out;
}

u32 bracket_target(u32v body) {
  const Tables& t = tables();
  u32v last;
  for (const auto& piece : t.clause_split.split_views(body)) {
    u32v stripped = vx::text::strip(piece.value_or(u32v{}));
    if (!stripped.empty()) last = stripped;
  }
  return u32(last);
}

u32 plain(u32v text) {
  u32 out;
  out.reserve(text.size());
  for (char32_t c : text)
    if (c != U'_' && vx::uni::is_word(c)) out += c;
  return out;
}

u32 apply_bracket(u32v text, u32v target) {
  const Tables& t = tables();
  if (blank(target)) return u32(text);
  // Texts at even positions, one separator at each odd position.
  std::vector<u32> pieces;
  for (const auto& piece : t.clause_split_kept.split_views(text))
    pieces.emplace_back(piece.value_or(u32v{}));

  const u32 want = plain(target);
  double best = -1.0;
  std::size_t index = 0;
  std::vector<std::size_t> clauses;
  for (std::size_t i = 0; i < pieces.size(); i += 2) {
    if (blank(pieces[i])) continue;
    clauses.push_back(i);
    const double score = vx::seqmatch::ratio(plain(pieces[i]), want);
    if (score >= best) {  // a tie goes to the clause further right
      best = score;
      index = i;
    }
  }
  if (clauses.empty() || best < 0.6) return u32(text);

  // The same clause said twice in a row is bracketed once: the nearer copy before it goes.
  std::size_t previous = pieces.size();
  for (std::size_t i : clauses)
    if (i < index) previous = i;
  if (previous != pieces.size() && plain(pieces[previous]) == plain(pieces[index])) {
    pieces[previous].clear();
    pieces[previous + 1].clear();
  }
  pieces[index] = U"（" + u32(vx::text::strip(pieces[index])) + U"）";
  if (index + 1 < pieces.size() && pieces[index + 1] == U"。") pieces[index + 1].clear();
  if (index > 0 && (pieces[index - 1] == U"，" || pieces[index - 1] == U","))
    pieces[index - 1].clear();

  u32 out;
  for (const u32& p : pieces) out += p;
  return u32(vx::text::strip(out));
}

}  // namespace vx::directives
