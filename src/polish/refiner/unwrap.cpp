// Model-output unwrapping: invisible characters, carriage returns, wrappers, white space.
#include <optional>

#include "core/text.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {
namespace {

// _QUOTES: opening quote -> closing quote.
constexpr std::pair<char32_t, char32_t> kQuotes[] = {
    {U'"', U'"'}, {U'\'', U'\''}, {U'“', U'”'}, {U'‘', U'’'}, {U'「', U'」'}, {U'『', U'』'},
};

std::optional<char32_t> closing_quote(char32_t open) {
  for (auto [o, c] : kQuotes)
    if (o == open) return c;
  return std::nullopt;
}

constexpr u32v kFenceMark = U"```";

}  // namespace

u32 strip_fence(u32v text) {
  const Tables& t = tables();
  if (auto m = t.fence.match(text)) {
    u32v body = m->group(1);
    if (body.find(kFenceMark) == u32v::npos) return u32(body);
  }
  return u32(text);
}

u32 strip_label(u32v text) { return tables().label.sub(U"", text, 1); }

u32 strip_quotes(u32v text) {
  if (text.size() < 2) return u32(text);
  auto closing = closing_quote(text.front());
  if (!closing || text.back() != *closing) return u32(text);
  u32v inner = text.substr(1, text.size() - 2);
  // Peeled only when they are the sole quotes of their kind in the text.
  if (inner.find(text.front()) != u32v::npos || inner.find(*closing) != u32v::npos)
    return u32(text);
  return u32(inner);
}

u32 unwrap(u32v text) {
  u32 current(vx::text::strip(text));
  for (;;) {
    u32 peeled = strip_label(strip_fence(current));
    peeled = strip_quotes(vx::text::strip(peeled));
    peeled = u32(vx::text::strip(peeled));
    if (peeled == current) return current;
    current = std::move(peeled);  // every pass that changes the text shortens it
  }
}

u32 tidy_whitespace(u32v text) {
  const Tables& t = tables();
  u32 out = t.line_end_space.sub(U"", text);
  out = t.space_run.sub(U" ", out);
  out = t.blank_lines.sub(U"\n\n", out);
  return u32(vx::text::strip(out));
}

u32 clean(u32v text, bool strip_wrappers) {
  u32 visible = tables().invisible.sub(U"", text);
  // "\r\n" becomes "\n"; every other "\r" becomes "\n" too.
  u32 out;
  out.reserve(visible.size());
  for (std::size_t i = 0; i < visible.size(); ++i) {
    if (visible[i] == U'\r') {
      out.push_back(U'\n');
      if (i + 1 < visible.size() && visible[i + 1] == U'\n') ++i;
    } else {
      out.push_back(visible[i]);
    }
  }
  return tidy_whitespace(strip_wrappers ? unwrap(out) : u32(vx::text::strip(out)));
}

bool wrapped_start(u32v text) {
  const Tables& t = tables();
  u32 visible = t.invisible.sub(U"", text);
  u32v head = vx::text::lstrip(visible);
  if (head.empty()) return false;
  if (closing_quote(head.front())) return true;
  if (head.substr(0, 3) == kFenceMark) return true;
  return t.label.match(head).has_value();
}

}  // namespace vx::refiner
