// The register tests: word counts over the message and its surroundings, ordinal marks and
// report headings.
#include "polish/register/register.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "core/text.hpp"
#include "core/unicode.hpp"
#include "core/load_once.hpp"
#include "outside/assets/assets.hpp"
#include "sealed/register_tests.hpp"

namespace vx::reg {
namespace {

namespace sealed = vx::sealed::register_tests;

template <std::size_t N>
std::size_t count_in(u32v text, const std::array<u32v, N>& words) {
  return count(text, std::span<const u32v>(words.data(), words.size()));
}

bool has_enumeration(u32v raw) {
  return std::any_of(ENUMERATION.begin(), ENUMERATION.end(),
                     [&](u32v marker) { return raw.find(marker) != u32v::npos; });
}

// The last `n` code points of `s` (all of it when shorter).
u32v tail(u32v s, std::size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }

LoadOnce<Tables> g_tables;
// The module's logger: a pattern's match-limit hit is reported under it.
constexpr std::string_view kLogger = "voxtrel.polish.register";

}  // namespace

std::size_t count(u32v text, std::span<const u32v> words) {
  const u32 lowered = vx::uni::lower(text);
  std::size_t n = 0;
  for (u32v word : words)
    if (lowered.find(vx::uni::lower(word)) != u32::npos) ++n;
  return n;
}

bool is_work_chat(u32v raw, std::span<const u32v> visible, u32v title, u32v before) {
  const long own = static_cast<long>(count_in(raw, WORK_WORDS)) -
                   static_cast<long>(count_in(raw, CASUAL_WORDS));
  const bool structured = raw.size() >= LONG_MESSAGE || has_enumeration(raw);
  if (own >= 2 || (own >= 1 && structured)) return true;
  if (own < 0) return false;

  // The context: the last visible messages and the tail of the text before the cursor, one a
  // line, so that a word split across two messages does not count.
  u32 context;
  const std::size_t first = visible.size() > CONTEXT_MESSAGES ? visible.size() - CONTEXT_MESSAGES : 0;
  for (std::size_t i = first; i < visible.size(); ++i) {
    context += visible[i];
    context += U'\n';
  }
  context += tail(before, BEFORE_CHARS);
  const long around = static_cast<long>(count_in(context, WORK_WORDS)) -
                      static_cast<long>(count_in(context, CASUAL_WORDS));
  const bool work_title = count_in(title, WORK_TITLE_WORDS) > 0;
  if (work_title && around >= 1) return true;
  return around >= 3 && raw.size() >= 30;
}

bool formats_like_ai(u32v raw, std::span<const u32v> visible, u32v title, u32v before) {
  if (raw.size() < AI_FORMAT_MIN && !has_enumeration(raw)) return false;
  return is_work_chat(raw, visible, title, before);
}

bool chat_lists(u32v raw) {
  return chat_lists(raw, [] {
    return vx::assets::open_sealed(sealed::entry(sealed::Id::kItemSeparator));
  });
}

bool chat_lists(u32v raw, const SeparatorOpener& open_separator) {
  const Tables& t = tables();
  const u32v text = vx::text::strip(raw);

  // Equal marks count once; a match with no non-empty group still adds its group 3 as it
  // stands (the empty text, or "absent" when that group took no part).
  std::set<std::optional<u32v>> marks;
  t.ordinals.each(text, [&](const vx::re::Match& m) {
    if (!m.group(1).empty())
      marks.emplace(m.group(1));
    else if (!m.group(2).empty())
      marks.emplace(m.group(2));
    else
      marks.emplace(m.matched(3) ? std::optional<u32v>(m.group(3)) : std::nullopt);
    return marks.size() <= 2;  // three different marks settle it
  });
  if (marks.size() > 2) return true;

  const auto head = t.report_head.search(text);
  if (!head) return false;
  const u32v rest = text.substr(head->end());
  const vx::re::Regex separator(open_separator());
  std::size_t parts = 0;
  for (const auto& piece : separator.split_views(rest))
    if (piece && !vx::text::strip(*piece).empty()) ++parts;
  const bool after_comma = !rest.empty() && (rest.front() == U'，' || rest.front() == U',');
  return parts >= (after_comma ? 3u : 4u);
}

const Tables& install(const u32& ordinals, const u32& report_head) {
  return g_tables.install(kLogger, [&] {
    return Tables{vx::re::Regex(ordinals, vx::re::NONE, kLogger),
                  vx::re::Regex(report_head, vx::re::NONE, kLogger)};
  });
}

const Tables& tables() {
  return g_tables.get([] {
    return Tables{vx::re::Regex(vx::assets::open_sealed(sealed::entry(sealed::Id::kOrdinals)),
                                vx::re::NONE, kLogger),
                  vx::re::Regex(vx::assets::open_sealed(sealed::entry(sealed::Id::kReportHead)),
                                vx::re::NONE, kLogger)};
  });
}

}  // namespace vx::reg
