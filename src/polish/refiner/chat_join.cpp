// Chat sentence joining: sentences of a short chat message run together with commas.
#include "core/text.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

void join_line_onto(u32& out, u32v line) {
  // An empty entry adds nothing (no caller passes one).
  if (!out.empty() && !line.empty() && vx::text::is_ascii_alnum(out.back()) &&
      vx::text::is_ascii_alnum(line.front()))
    out.push_back(U' ');
  out += line;
}

u32 join_lines(const std::vector<u32>& lines) {
  u32 out;
  for (const u32& line : lines) join_line_onto(out, line);
  return out;
}

std::vector<ChatSentence> chat_sentences(u32v body) {
  const ChatTables& t = tables().chat;
  std::vector<ChatSentence> sentences;
  for (u32v line : vx::text::lines(body)) {
    std::size_t start = 0;
    t.chat_end.each(line, [&](const re::Match& m) {
      u32v raw_piece = vx::text::strip(line.substr(start, m.end() - start));
      const bool stop = !raw_piece.empty() && raw_piece.back() == U'。';
      u32v piece = raw_piece;
      if (stop) piece.remove_suffix(1);
      piece = vx::text::strip(piece);
      if (!piece.empty()) sentences.emplace_back(u32(piece), stop);
      start = m.end();
    });
    u32v rest = vx::text::strip(line.substr(start));
    if (!rest.empty()) sentences.emplace_back(u32(rest), false);
  }
  return sentences;
}

namespace {

// Whether `left` already ends in a pause or end mark (_NO_COMMA_END searched in `left`). Every
// match of that pattern ends at the end of `left` (or before a final "\n") and takes at most the
// trailing run of closing marks and the one mark before it, and the pattern looks at nothing
// outside its match: so only that tail is searched, and joining many sentences stays linear.
bool ends_without_comma_need(const Tables& t, u32v left) {
  const u32& closers = t.common.closers;
  std::size_t from = left.size();
  if (from > 0 && left[from - 1] == U'\n') --from;
  while (from > 0 && closers.find(left[from - 1]) != u32::npos) --from;
  if (from > 0) --from;
  return t.chat.no_comma_end.found(left.substr(from));
}

// `joined` = chat_join(joined, right), in place.
void chat_join_onto(const Tables& t, u32& joined, u32v right) {
  if (!joined.empty() && !ends_without_comma_need(t, joined)) joined += U"，";
  joined += right;
}

}  // namespace

u32 chat_join(u32v left, u32v right) {
  u32 out(left);
  chat_join_onto(tables(), out, right);
  return out;
}

u32 join_chat(const std::vector<ChatSentence>& sentences) {
  const Tables& t = tables();
  u32 joined;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    const u32& sentence = sentences[i].first;
    const bool question = !sentence.empty() && (sentence.back() == U'？' || sentence.back() == U'?');
    if (!joined.empty() && i > 0 && sentences[i - 1].second && question) {
      // The stop that cutting removed goes back before a question.
      joined += U"。";
      joined += sentence;
    } else {
      chat_join_onto(t, joined, sentence);  // in place: a long list joins in linear time
    }
  }
  return joined;
}

}  // namespace vx::refiner
