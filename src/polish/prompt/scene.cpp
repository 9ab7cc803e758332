// The scene lines of the user message, the ordinal-paragraphs test and the two line makers.
#include <initializer_list>
#include <string>

#include "core/text.hpp"
#include "polish/prompt/fill.hpp"
#include "polish/prompt/prompt.hpp"

namespace vx::prompt {
namespace {

std::size_t counted(u32v text) { return vx::text::content_count(text); }

// std::to_string yields only ASCII digits and a possible minus sign, so copying its chars one by
// one gives the same code points.
u32 decimal(std::int64_t v) {
  const std::string s = std::to_string(v);
  return u32(s.begin(), s.end());
}

// Splits at runs of white space, drops empty pieces, joins with one space.
u32 collapse(u32v text) { return vx::text::join(U" ", vx::text::split(text)); }

}  // namespace

// Each match start of the item pattern opens an item that runs to the next start, so three matches
// at 0, 60 and 130 measure two items: 60 and 70 code points wide, then counted.
bool ordinal_paragraphs(u32v raw) {
  const Tables& t = tables();
  std::vector<std::size_t> starts;
  t.item_ordinal.each(raw, [&](const vx::re::Match& m) { starts.push_back(m.start()); });
  // One match or none leaves no item to measure.
  if (starts.size() < 2) return false;
  std::size_t sum = 0;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i)
    sum += counted(raw.substr(starts[i], starts[i + 1] - starts[i]));
  // mean > LONG_ITEM_CHARS, exactly: sum / items > 55  <=>  sum > 55 * items.
  return sum > LONG_ITEM_CHARS * (starts.size() - 1);
}

u32 one_line(u32v text) {
  u32 line = collapse(text);
  // Shielding keeps the length, so the cut to MAX_LABEL_CHARS still holds for the returned line.
  if (line.size() > MAX_LABEL_CHARS) line.resize(MAX_LABEL_CHARS);
  return shield(line);
}

u32 terms_line(const std::vector<u32>& terms) {
  std::vector<u32> kept;
  std::size_t used = 0;
  // At most the first MAX_PROMPT_TERMS terms are looked at, even when some of them are dropped
  // below.
  const std::size_t n = std::min(terms.size(), MAX_PROMPT_TERMS);
  for (std::size_t i = 0; i < n; ++i) {
    u32 term = collapse(terms[i]);
    if (term.empty() || used + term.size() > MAX_TERMS_CHARS) continue;
    // The extra one counts the "、" that joins this term to the next. With used at 290, a
    // 10-character term still fits (300 is not over 300), and used becomes 301. A skipped long
    // term does not stop a shorter later one.
    used += term.size() + 1;
    kept.push_back(std::move(term));
  }
  return shield(vx::text::join(U"、", kept));
}

u32 scene(const Request& r) {
  const Tables& t = tables();
  std::vector<u32> lines;
  const u32* label = nullptr;
  // No break, so the last entry with a matching kind wins.
  for (const auto& [kind, text] : t.kind_labels)
    if (kind == r.app_kind) label = &text;
  // Relies on build keeping "other" as the last kind label.
  if (!label) label = &t.kind_labels.back().second;  // "other"
  lines.push_back(U"场景：" + *label);

  // Opened even when the request has no window title; an error from the hook reaches the caller.
  const u32 window_label = t.hooks.open(Sealed::kWindowLabel);  // opened for every scene
  // One count serves the length line and every threshold below.
  const std::size_t length = counted(r.raw);
  if (r.mode == U"dictate")
    lines.push_back(t.hooks.open(Sealed::kLengthLead) + decimal(length) + U"个字");
  const auto [k, n] = r.segment;
  // A k of zero means no segment lines at all.
  if (k != 0) {
    const u32 whole = r.text_before + r.raw + r.text_after;
    lines.push_back(fill(t.segment_note, {{U"k", decimal(k)},
                                          {U"n", decimal(n)},
                                          {U"whole", decimal(counted(whole))}}));
    // The first segment gets the list-start note alone; every later one also gets the goes-on
    // note.
    lines.push_back(k == 1 ? t.segment_list_start
                           : t.segment_list_start + t.segment_list_goes_on);
  }
  if (u32 app = one_line(r.app_name); !app.empty()) lines.push_back(U"应用：" + app);
  if (u32 title = one_line(r.window_title); !title.empty())
    lines.push_back(window_label + U"：" + title);
  if (u32 terms = terms_line(r.screen_terms); !terms.empty())
    lines.push_back(t.hooks.open(Sealed::kTermsLead) + terms);

  // The structure and filler notes are for a dictation outside a terminal only.
  const bool dictation = r.mode == U"dictate" && r.app_kind != U"terminal";
  // Only one structure line is chosen, insist_list first. The filler note below is independent of
  // it, so a long dictation that insists on a list gets both.
  if (r.insist_list)
    lines.push_back(t.hooks.open(Sealed::kListLine));
  else if (dictation && ordinal_paragraphs(r.raw))
    lines.push_back(t.ordinal_paragraphs_note);
  else if (dictation && length >= LONGFORM_STRUCTURE_MIN_CHARS)
    lines.push_back(t.longform_structure_note);
  if (dictation && length >= LONGFORM_STRUCTURE_MIN_CHARS)
    lines.push_back(t.longform_filler_note);
  // Dictations of 80 to 149 counted characters get neither the short-keep note nor the long-form
  // notes.
  if (dictation && length < SHORT_KEEP_MAX_CHARS && t.short_fillers.search(r.raw))
    lines.push_back(t.short_keep_note);

  if (!r.people.empty()) {
    std::vector<u32> people;
    // People past MAX_PROMPT_TERMS are dropped. The joined list is shielded as a whole.
    const std::size_t m = std::min(r.people.size(), MAX_PROMPT_TERMS);
    for (std::size_t i = 0; i < m; ++i)
      people.push_back(r.people[i].first + U"用“" + r.people[i].second + U"”");
    lines.push_back(t.hooks.open(Sealed::kPeopleLead) + shield(vx::text::join(U"、", people)));
  }
  if (!r.sound_alikes.empty()) {
    std::vector<u32> pairs;
    for (const auto& [heard, meant] : r.sound_alikes)
      pairs.push_back(U"「" + heard + U"」可能是「" + meant + U"」");
    // Not shielded: the pairs come from the library's own hint search.
    lines.push_back(t.hooks.open(Sealed::kSoundAlikesLead) + vx::text::join(U"；", pairs));
  }
  return vx::text::join(U"\n", lines);
}

}  // namespace vx::prompt
