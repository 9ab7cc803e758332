// List markers (see lists.hpp).
#include "polish/refiner/lists.hpp"

#include <string>
#include <vector>

#include "core/text.hpp"
#include "polish/refiner/opaque.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

namespace {

bool is_blank(u32v line) { return vx::text::strip(line).empty(); }

}  // namespace

ListTables ListTables::build() {
  // In the module's load order: _LIST_FIRST and _NUMBERED_LINE, later _BULLET_LINE.
  vx::re::Regex list_first(U"^\\s*1\\s*[.、．]\\s*\\S");
  vx::re::Regex numbered_line(U"^\\s*\\d+\\s*[.、．]\\s*\\S");
  vx::re::Regex bullet_line(U"^(\\s*)[•·]\\s*(\\S.*)$");
  return ListTables{std::move(list_first), std::move(numbered_line), std::move(bullet_line)};
}

u32 number_bullets(const ListTables& t, u32v text) {
  const std::vector<u32v> lines = vx::text::lines(text);
  const CodeLines code(text);  // lines of a code block are code, never list items
  std::vector<u32> out;
  out.reserve(lines.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const u32v line = lines[i];
    if (auto m = code.starts[i] ? std::nullopt : t.bullet_line.match(line)) {
      ++n;
      u32 item(m->group(1));
      for (char c : std::to_string(n)) item += static_cast<char32_t>(c);
      item += U". ";
      item += m->group(2);
      out.push_back(std::move(item));
      continue;
    }
    out.emplace_back(line);
    if (!is_blank(line)) n = 0;
  }
  return vx::text::join(U"\n", out);
}

u32 colon_before_list(const ListTables& t, u32v text) {
  const std::vector<u32v> lines = vx::text::lines(text);
  std::vector<u32> out(lines.begin(), lines.end());
  const CodeLines code(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (code.starts[i] || !t.list_first.match(lines[i])) continue;
    // The nearest non-blank line above; lines above i are never changed after this step
    // except the one at j, so the input lines tell the same as the output ones would.
    std::size_t j = i;
    while (j > 0 && is_blank(out[j - 1])) --j;
    if (j == 0) continue;
    --j;
    if (code.ends[j] || t.numbered_line.match(out[j])) continue;
    u32v head = vx::text::rstrip(out[j]);
    if (head.empty() || head.back() != U'。') continue;
    u32 fixed(head.substr(0, head.size() - 1));
    fixed += U'：';
    out[j] = std::move(fixed);
  }
  return vx::text::join(U"\n", out);
}

u32 space_before_list(const ListTables& t, u32v text) {
  const std::vector<u32v> lines = vx::text::lines(text);
  std::vector<u32v> out;
  out.reserve(lines.size());
  const CodeLines code(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && !code.starts[i] && t.list_first.match(lines[i]) && !is_blank(lines[i - 1]) &&
        !t.numbered_line.match(lines[i - 1]))
      out.push_back(u32v());
    out.push_back(lines[i]);
  }
  return vx::text::join(U"\n", out);
}

// ---- the module's functions, over its tables ----------------------------------------------

u32 number_bullets(u32v text) { return number_bullets(tables().lists, text); }
u32 colon_before_list(u32v text) { return colon_before_list(tables().lists, text); }
u32 space_before_list(u32v text) { return space_before_list(tables().lists, text); }

}  // namespace vx::refiner
