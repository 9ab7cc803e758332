// Chat style: a finished text laid out as a chat message.
#include "core/text.hpp"
#include "polish/refiner/opaque.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {
namespace {

std::size_t non_space_count(u32v s) {
  std::size_t n = 0;
  for (char32_t c : s) n += !vx::text::is_space(c);
  return n;
}

}  // namespace

ChatTables ChatTables::build(const SealedTexts& sealed, const CommonTables& common) {
  const u32& closers = common.closers;
  return ChatTables{
      rx(U"(?<!。)。(?![。" + closers + U"])|[？！]+(?![" + closers + U"])"),
      rx(U"(?:[，、：；？！…~～。]|[？！…。][" + closers + U"]+)$"),
      rx(sealed[Id::kEnumContinues]),
      rx(U"\\n\\s*\\n"),
  };
}

u32 chat_paragraphs(u32v body) {
  const ChatTables& t = tables().chat;
  std::vector<u32> merged;
  for (const auto& section : t.section_break.split_views(vx::text::strip(body))) {
    if (!section) continue;  // the pattern has no groups: every piece is text
    u32 paragraph;  // the section's non-blank lines, stripped, joined as join_lines joins them
    for (u32v line : vx::text::lines(*section))
      if (u32v s = vx::text::strip(line); !s.empty()) join_line_onto(paragraph, s);
    if (paragraph.empty()) continue;
    if (!merged.empty() && t.enum_continues.match(paragraph))
      join_line_onto(merged.back(), paragraph);  // continues the enumeration (in place: linear)
    else
      merged.push_back(std::move(paragraph));
  }
  return vx::text::join(U"\n\n", merged);
}

u32 chat_style(u32v text) {
  const CommonTables& t = tables().common;
  if (text.find(U"```") != u32v::npos) return u32(text);  // code is never restyled
  u32 body(text);
  for (char32_t& c : body)
    if (c == U'；') c = U'，';
  const bool is_short = non_space_count(body) < static_cast<std::size_t>(CHAT_LONG_CHARS);

  // List lines stand alone; runs of other lines (blank ones included) form prose pieces.
  struct Piece {
    bool is_item;
    u32 content;
  };
  std::vector<Piece> pieces;
  for (u32v line : vx::text::lines(body)) {
    u32v stripped = vx::text::strip(line);
    if (t.list_item.match(stripped)) {
      pieces.push_back({true, u32(stripped)});
    } else if (!pieces.empty() && !pieces.back().is_item) {
      pieces.back().content += U"\n";
      pieces.back().content += line;
    } else {
      pieces.push_back({false, u32(line)});
    }
  }

  u32 out;
  for (const Piece& piece : pieces) {
    if (piece.is_item) {
      if (!out.empty()) out += U"\n";
      out += piece.content;
      continue;
    }
    u32v prose = vx::text::strip(piece.content);
    if (prose.empty()) continue;
    u32 styled = is_short ? join_chat(chat_sentences(prose)) : chat_paragraphs(piece.content);
    if (!out.empty()) out += U"\n\n";
    out += styled;
  }
  if (ends_with_one_period(out)) out.pop_back();
  // Nor is a text whose link, path or inline code restyling would change: one holding a
  // sentence mark or a "；" of its own, or a path that joined lines would glue to a digit.
  if (!spans_kept(text, out)) return u32(text);
  return out;
}

}  // namespace vx::refiner
