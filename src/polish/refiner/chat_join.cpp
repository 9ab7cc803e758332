// Chat sentence joining: sentences of a short chat message run together with commas.
#include "core/text.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {

u32 join_lines(const std::vector<u32>& lines) {
  u32 out;
  for (const u32& line : lines) {
    // An empty entry adds nothing (no caller passes one).
    if (!out.empty() && !line.empty() && vx::text::is_ascii_alnum(out.back()) &&
        vx::text::is_ascii_alnum(line.front()))
      out.push_back(U' ');
    out += line;
  }
  return out;
}

std::vector<ChatSentence> chat_sentences(u32v body) {
  const Tables& t = tables();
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

u32 chat_join(u32v left, u32v right) {
  if (left.empty()) return u32(right);
  u32 out(left);
  if (!tables().no_comma_end.found(left)) out += U"，";
  out += right;
  return out;
}

u32 join_chat(const std::vector<ChatSentence>& sentences) {
  u32 joined;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    const u32& sentence = sentences[i].first;
    const bool question = !sentence.empty() && (sentence.back() == U'？' || sentence.back() == U'?');
    if (!joined.empty() && i > 0 && sentences[i - 1].second && question) {
      // The stop that cutting removed goes back before a question.
      joined += U"。";
      joined += sentence;
    } else {
      joined = chat_join(joined, sentence);
    }
  }
  return joined;
}

}  // namespace vx::refiner
