// Model-output unwrapping: invisible characters, carriage returns, wrappers, white space.
#include <optional>

#include "core/text.hpp"
#include "polish/refiner/opaque.hpp"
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

// The steps of one unwrapping pass, on views: a pass that peels a wrapper (a label, say)
// costs only the look at the ends of the text, never a copy of all of it, so a text that is
// nothing but wrappers is unwrapped in time proportional to its length and the number of them.

// The body of a whole-text code fence, or `text`.
u32v fence_body(const UnwrapTables& t, u32v text) {
  if (text.substr(0, 3) != kFenceMark) return text;  // the fence opens the text
  if (auto m = t.fence.match(text)) {
    u32v body = m->group(1);
    if (body.find(kFenceMark) == u32v::npos) return body;
  }
  return text;
}

// The inside of one wrapping pair of quotes, or `text`.
u32v quotes_inner(u32v text) {
  if (text.size() < 2) return text;
  auto closing = closing_quote(text.front());
  if (!closing || text.back() != *closing) return text;
  u32v inner = text.substr(1, text.size() - 2);
  // Peeled only when they are the sole quotes of their kind in the text.
  if (inner.find(text.front()) != u32v::npos || inner.find(*closing) != u32v::npos) return text;
  return inner;
}

// `text` without the first label: a view when nothing stands before the label (always, for a
// label anchored at the start), else the two sides joined into `joined`.
u32v cut_label(const UnwrapTables& t, u32v text, u32& joined) {
  auto m = t.label.search(text);
  if (!m) return text;
  if (m->start() == 0) return text.substr(m->end());
  joined.assign(text.substr(0, m->start()));
  joined.append(text.substr(m->end()));
  return joined;
}

}  // namespace

UnwrapTables UnwrapTables::build(const SealedTexts& sealed) {
  return UnwrapTables{
      // The info line after the opening backticks is a language name (one word of letters,
      // digits and +-#._) or nothing; any other first line is the reply's own text.
      rx(U"\\A```(?:[ \\t]*[A-Za-z0-9+\\-#._]*[ \\t]*\\n)?(?P<body>.*?)\\n?```\\Z", re::S),
      rx(sealed[Id::kLabel], re::I),
      rx(U"[\\u200b\\u200e\\u200f\\u2060\\ufeff]"),
      // Tried only from the first blank of a run: from inside a long run that is not at a
      // line end it would fail again at every blank (quadratic); the matches are the same.
      rx(U"(?<![ \\t\\N{NO-BREAK SPACE}\\N{IDEOGRAPHIC SPACE}])"
            U"[ \\t\\N{NO-BREAK SPACE}\\N{IDEOGRAPHIC SPACE}]+$",
            re::M),
      rx(U"(?<=\\S)[ \\t\\N{NO-BREAK SPACE}]{2,}"),
      rx(U"\\n{3,}"),
  };
}

u32 strip_fence(u32v text) { return u32(fence_body(tables().unwrap, text)); }

u32 strip_label(u32v text) {
  u32 joined;
  return u32(cut_label(tables().unwrap, text, joined));
}

u32 strip_quotes(u32v text) { return u32(quotes_inner(text)); }

u32 unwrap(u32v text) {
  const UnwrapTables& t = tables().unwrap;
  u32 store;  // owns the current text once a label was cut out of the middle of it
  u32v current = vx::text::strip(text);
  for (;;) {
    u32 joined;
    u32v peeled = cut_label(t, fence_body(t, current), joined);
    const bool owned = !joined.empty() && peeled.data() == joined.data();
    peeled = vx::text::strip(quotes_inner(vx::text::strip(peeled)));
    if (peeled == current) return u32(current);
    if (owned) {
      store = u32(peeled);  // every pass that changes the text shortens it
      current = store;
    } else {
      current = peeled;
    }
  }
}

// `s` without white space at either end, in place: no second copy of a long text.
u32 stripped(u32&& s) {
  const u32v kept = vx::text::strip(s);
  const auto first = static_cast<std::size_t>(kept.data() - s.data());
  s.resize(first + kept.size());
  s.erase(0, first);
  return std::move(s);
}

// The blanks and line breaks of a code block are the code's own: tidying skips every span.
u32 tidy_whitespace(u32v text) {
  const UnwrapTables& t = tables().unwrap;
  u32 out = sub_outside_opaque(t.line_end_space, U"", text);
  out = sub_outside_opaque(t.space_run, U" ", out);
  out = sub_outside_opaque(t.blank_lines, U"\n\n", out);
  return stripped(std::move(out));
}

u32 clean(u32v text, bool strip_wrappers) {
  // One pass: the invisible characters go, then "\r\n" becomes "\n" and every other "\r"
  // becomes "\n" too (a "\r" and a "\n" with only invisible characters between are one break).
  u32 out;
  out.reserve(text.size());
  bool after_cr = false;
  const auto keep = [&](u32v piece) {
    for (char32_t c : piece) {
      if (c == U'\n' && after_cr) {
        after_cr = false;
        continue;
      }
      after_cr = c == U'\r';
      out.push_back(after_cr ? U'\n' : c);
    }
  };
  std::size_t last = 0;
  tables().unwrap.invisible.each(text, [&](const vx::re::Match& m) {
    keep(text.substr(last, m.start() - last));
    last = m.end();
  });
  keep(text.substr(last));
  return tidy_whitespace(strip_wrappers ? unwrap(out) : stripped(std::move(out)));
}

bool wrapped_start(u32v text) {
  const UnwrapTables& t = tables().unwrap;
  u32 visible = t.invisible.sub(U"", text);
  u32v head = vx::text::lstrip(visible);
  if (head.empty()) return false;
  if (closing_quote(head.front())) return true;
  if (head.substr(0, 3) == kFenceMark) return true;
  return t.label.match(head).has_value();
}

}  // namespace vx::refiner
