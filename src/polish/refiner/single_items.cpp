// Single-item lists (see single_items.hpp).
#include "polish/refiner/single_items.hpp"

#include <unordered_set>
#include <utility>

#include "core/text.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

namespace {

// A line of only white space counts as blank, so it separates runs just as an empty line does.
bool is_blank(u32v line) { return vx::text::strip(line).empty(); }

// Trailing blanks are ignored, and either the full-width or the ASCII colon counts, so "要带： "
// qualifies.
bool ends_in_colon(u32v line) {
  const u32v s = vx::text::rstrip(line);
  return !s.empty() && (s.back() == U'：' || s.back() == U':');
}

}  // namespace

SingleItemTables SingleItemTables::build() {
  // Group 1 is the number and group 2 the text from its first non-blank character; the (?!\d)
  // keeps a decimal such as "1.5公斤" from reading as item 1.
  vx::re::Regex numbered(U"^[ \\t]*(\\d{1,3})[.、．](?!\\d)[ \\t]*(\\S.*)$");
  // This pattern is searched inside an item's text. "1．护照 2．钱包" holds a second item in its group 2
  // "护照 2．钱包", so that line is not a lone item.
  vx::re::Regex inline_number(U"\\d{1,3}．(?!\\d)[ \\t]*\\S");
  return SingleItemTables{std::move(numbered), std::move(inline_number)};
}

std::vector<std::size_t> single_item_indices(const ItemPatterns& p,
                                             const std::vector<u32v>& lines) {
  // `items` collects the item lines of the current run, and `flush` judges the run once it ends.
  // `blank` records whether the previous line was blank.
  std::vector<std::size_t> candidates;
  std::vector<std::size_t> items;
  bool blank = false;
  auto flush = [&] {
    // Only a run of exactly one item qualifies. That item must be matched by _SINGLE_NUMBERED_LINE
    // with the ASCII number "1", so "01", "2" or a lone bullet are left alone.
    if (items.size() == 1) {
      const u32v line = lines[items[0]];
      if (auto m = p.own.single_numbered_line.match(line);
          m && m->group(1) == U"1" && !p.own.inline_fullwidth_number.found(m->group(2)))
        candidates.push_back(items[0]);
    }
    items.clear();
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const u32v line = lines[i];
    if (p.own.single_numbered_line.match(line) || p.list_item.match(line) ||
        p.bullet_line.match(line)) {
      items.push_back(i);
      blank = false;
      continue;
    }
    if (is_blank(line)) {
      blank = true;
      continue;
    }
    // A non-item line ends the run only when it follows a blank line and is unindented. A line
    // right under an item, or an indented one, stays in its run, so "1. a" followed by "  more" is
    // still one run.
    if (blank && !vx::text::is_space(line[0])) flush();
    blank = false;
  }
  // The last run has no line after it to end it, so it is judged here.
  flush();
  return candidates;
}

u32 standardize_single_item_marker(const ItemPatterns& p, u32v text) {
  if (text.find(U"1．") == u32v::npos) return u32(text);
  const std::vector<u32v> lines = vx::text::lines(text);
  std::vector<u32> out(lines.begin(), lines.end());
  for (std::size_t i : single_item_indices(p, lines)) {
    auto m = p.own.single_numbered_line.match(lines[i]);
    if (!m) continue;
    // The text before group 2 is the indentation, number, marker and blanks. Only a "．" marker
    // qualifies, so "1. a" and "1、a" stay as they are.
    if (lines[i].substr(0, m->start(2)).find(U'．') == u32v::npos) continue;
    u32 line = U"1. ";
    line += m->group(2);
    out[i] = std::move(line);
  }
  return vx::text::join(U"\n", out);
}

u32 single_item_paragraphs(const ItemPatterns& p, u32v text,
                           const std::optional<u32v>& list_source) {
  const std::vector<u32v> lines = vx::text::lines(text);
  // With no list_source this stays empty and every lone item passes. When list_source is set, it
  // holds copies of the texts of that source's lone items.
  std::optional<std::unordered_set<u32>> eligible;
  if (list_source) {
    eligible.emplace();
    const std::vector<u32v> source_lines = vx::text::lines(*list_source);
    for (std::size_t i : single_item_indices(p, source_lines)) {
      if (auto m = p.own.single_numbered_line.match(source_lines[i]))
        eligible->emplace(m->group(2));
    }
  }
  // Each lone item is settled against the lines above it, which no other lone item changes (a
  // joining spans only blank lines and the item, and the next lone item above lies above the
  // line it joins onto). So the edits are found first and the text is rebuilt once.
  struct Edit {
    std::size_t from, to;  // input lines from..to (inclusive) become `line`
    u32 line;
  };
  std::vector<Edit> edits;
  for (std::size_t i : single_item_indices(p, lines)) {
    auto m = p.own.single_numbered_line.match(lines[i]);
    if (!m) continue;
    const u32v body = m->group(2);
    if (eligible && !eligible->contains(u32(body))) continue;
    std::size_t j = i;
    while (j > 0 && is_blank(lines[j - 1])) --j;
    // For example, ["要带：", "", "1. 护照"] gives i = 2 and j = 1, and so the edit {0, 2, "要带：护照"};
    // the blank line between goes too.
    if (j > 0 && ends_in_colon(lines[j - 1])) {
      u32 joined(vx::text::rstrip(lines[j - 1]));
      joined += body;
      edits.push_back({j - 1, i, std::move(joined)});
    } else {
      // With no colon line above, only the marker and indentation go.
      edits.push_back({i, i, u32(body)});
    }
  }
  if (edits.empty()) return u32(text);
  // `out` holds views into `text` and into each Edit's line, so `edits` must stay alive until the
  // join.
  std::vector<u32v> out;
  out.reserve(lines.size());
  std::size_t next = 0;
  for (const Edit& e : edits) {
    for (; next < e.from; ++next) out.push_back(lines[next]);
    out.push_back(e.line);
    next = e.to + 1;
  }
  for (; next < lines.size(); ++next) out.push_back(lines[next]);
  return vx::text::join(U"\n", out);
}

// ---- the module's functions, over its tables ----------------------------------------------

namespace {
// Bundles the shared list_item and bullet_line patterns with this module's own tables, by
// reference into the Tables that tables() returns.
ItemPatterns patterns() {
  const Tables& t = tables();
  return ItemPatterns{t.common.list_item, t.lists.bullet_line, t.single_items};
}
}  // namespace

std::vector<std::size_t> single_item_indices(const std::vector<u32>& lines) {
  const std::vector<u32v> views(lines.begin(), lines.end());
  return single_item_indices(patterns(), views);
}
u32 standardize_single_item_marker(u32v text) {
  return standardize_single_item_marker(patterns(), text);
}
u32 single_item_paragraphs(u32v text, const std::optional<u32v>& list_source) {
  return single_item_paragraphs(patterns(), text, list_source);
}

}  // namespace vx::refiner
