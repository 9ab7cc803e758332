// A directive restated after a broken-off attempt: "翻译成日语，不对，英语".
#include <array>
#include <optional>

#include "core/text.hpp"
#include "polish/directives/directives.hpp"
#include "polish/directives/tables.hpp"

namespace vx::directives {
namespace {

struct Clause {
  std::size_t start;  // the first character of its run, leading white space included
  u32v text;          // the run stripped
};

// Trailing characters dropped from the spoken passage: end marks, semicolons, commas, blank.
constexpr char32_t kSpokenTrail[] = U"。！？!?；;，, ";

}  // namespace

std::optional<Found> corrected(u32v text) {
  const Tables& t = tables();
  // Only the last three clauses are ever read; the others only count.
  std::array<Clause, 3> tail_clauses{};
  std::size_t count = 0;
  t.clause.each(text, [&](const vx::re::Match& m) {
    u32v stripped = vx::text::strip(m.group());
    if (stripped.empty()) return;
    tail_clauses[0] = tail_clauses[1];
    tail_clauses[1] = tail_clauses[2];
    tail_clauses[2] = Clause{m.start(), stripped};
    ++count;
  });
  if (count < 2) return std::nullopt;
  const Clause& final_clause = tail_clauses[2];

  // Correction words opening the final clause decide first; else a clause of their own.
  u32v last = final_clause.text;
  const Clause* attempt;
  if (auto head = t.correction_head.match(last)) {
    last = last.substr(head->end());  // not stripped again: white space here counts
    attempt = &tail_clauses[1];
  } else if (count >= 3 && t.correction_alone.match(tail_clauses[1].text)) {
    attempt = &tail_clauses[0];
  } else {
    return std::nullopt;
  }
  if (last.size() > MAX_CHARS) return std::nullopt;

  const std::size_t start = attempt->start;
  u32v first = attempt->text;
  if (first.size() > MAX_CHARS || t.not_directive.match(first)) return std::nullopt;
  auto prefix = t.addressee.match(first);
  const bool addressed = prefix && prefix->end() > 0;
  if (addressed) first = first.substr(prefix->end());

  const u32v lead = vx::text::rstrip(text.substr(0, start));
  const bool after_comma = !lead.empty() && (lead.back() == U'，' || lead.back() == U',');
  const u32v spoken = vx::text::rstrip(text.substr(start), kSpokenTrail);

  const u32 restated = t.help_words.sub(U"", last, 1);
  auto second = parse(restated, spoken, false, false, true);
  if (!second) return std::nullopt;
  // The attempt must begin like the kind restated; a bracket request has no such opening.
  if (!t.starts_like_for(second->kind).match(first)) return std::nullopt;
  if (second->kind != U"emoji" && (addressed || after_comma) && !t.ref_anywhere.found(first) &&
      !t.ref_anywhere.found(last))
    return std::nullopt;
  return Found{start, std::move(*second)};
}

}  // namespace vx::directives
