// Priority items first: in a numbered list, the one item marked as the top priority moves to the
// head of its list and the list is renumbered from 1.
#include <string>

#include "core/text.hpp"
#include "polish/paragraphs/tables.hpp"

namespace vx::paragraphs {
namespace {

enum Group { kIndent = 1, kNumber = 2, kMark = 3, kSpacing = 4, kContent = 5 };

struct Item {
  u32v line;
  vx::re::Match m;
};

u32 ascii_number(std::size_t n) {
  const std::string digits = std::to_string(n);
  return u32(digits.begin(), digits.end());
}

// Settles one run of consecutive numbered lines onto `out`.
void flush(std::vector<Item>& run, std::vector<u32>& out, const Tables& t) {
  if (run.empty()) return;
  std::optional<std::size_t> top;
  bool reorder = run.size() >= 2;
  // Sub-items under an item are a list of their own: a run whose items do not share one
  // indent is left as it is, so no sub-item moves above its parent.
  for (std::size_t i = 0; reorder && i < run.size(); ++i) {
    if (run[i].m.group(kIndent) != run[0].m.group(kIndent)) reorder = false;
    else if (t.top_priority.search(run[i].m.group(kContent))) {
      if (top) reorder = false;  // the move needs exactly one priority item
      top = i;
    }
  }
  if (!reorder || !top || *top == 0) {
    for (const Item& item : run) out.emplace_back(item.line);
    run.clear();
    return;
  }
  std::size_t n = 0;
  const auto put = [&](const Item& item) {
    u32 line(item.m.group(kIndent));
    line += ascii_number(++n);
    line += item.m.group(kMark);
    line += item.m.group(kSpacing);
    line += item.m.group(kContent);
    out.push_back(std::move(line));
  };
  put(run[*top]);
  for (std::size_t i = 0; i < run.size(); ++i)
    if (i != *top) put(run[i]);
  run.clear();
}

}  // namespace

u32 prioritize(u32v text) {
  const Tables& t = tables();
  std::vector<u32> out;
  std::vector<Item> run;
  for (u32v line : vx::text::lines(text)) {
    if (std::optional<vx::re::Match> m = t.numbered.match(line)) {
      run.push_back({line, *m});
    } else {
      flush(run, out, t);
      out.emplace_back(line);
    }
  }
  flush(run, out, t);
  return vx::text::join(U"\n", out);
}

}  // namespace vx::paragraphs
