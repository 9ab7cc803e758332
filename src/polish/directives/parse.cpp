// Reading one directive clause: emoji, translation, tone, concision, list, brackets, in order.
#include <optional>

#include "polish/directives/directives.hpp"
#include "polish/directives/tables.hpp"

namespace vx::directives {
namespace {

// The emoji request of `what` (the spoken name, maybe empty) said `n` times: nullopt when a name
// was said that no row knows, since then the clause named something that is no emoji.
std::optional<u32> emoji_of(const Tables& t, u32v what, u32v n) {
  u32v found;
  if (!what.empty()) {
    for (const EmojiWord& row : t.emoji_words) {
      if (row.word.found(what)) {
        found = row.emoji;
        break;
      }
    }
    if (found.empty()) return std::nullopt;
  } else {
    found = kDefaultEmoji;
  }
  if (n.empty()) n = U"一";
  int count = 1;  // a count word the table does not hold says it once
  for (const auto& [word, value] : t.counts)
    if (word == n) count = value;
  u32 out;
  for (int i = 0; i < count; ++i) out += found;
  return out;
}

// The value a translation or tone request names (the text of its value group looked up in
// `table`), when its pattern matches `tail` and, if `needs_ref`, its reference word was said.
// The patterns capture exactly one key of the table they were built from, so a miss does not
// happen; it reads as no request.
std::optional<u32> ref_request(const RefPattern& p, const std::vector<std::pair<u32, u32>>& table,
                               u32v tail, bool needs_ref) {
  auto m = p.re.match(tail);
  if (!m || (needs_ref && m->group(p.ref).empty())) return std::nullopt;
  const u32v key = m->group(p.value);
  for (const auto& [word, value] : table)
    if (word == key) return value;
  return std::nullopt;
}

Directive make(u32v kind, u32v spoken) { return Directive{u32(kind), u32(spoken), {}, {}, {}}; }

}  // namespace

std::optional<Directive> parse(u32v tail, u32v spoken, bool addressed, bool after_comma,
                               bool loose) {
  const Tables& t = tables();
  const bool needs_ref = addressed || after_comma;

  // Help words go only for the emoji test ("在最后给我加个表情").
  const u32 emoji_tail = t.help_words.sub(U"", tail, 2);
  const EmojiPattern* used = loose ? &t.emoji_loose : &t.emoji;
  auto m = used->re.match(emoji_tail);
  if (!m) {  // the bare form: a known emoji name and no noun after it ("加个笑哭")
    used = loose ? &t.emoji_bare_loose : &t.emoji_bare;
    m = used->re.match(emoji_tail);
  }
  if (m) {
    auto emoji = emoji_of(t, m->group(used->what), m->group(used->n));
    if (!emoji) return std::nullopt;
    Directive d = make(U"emoji", spoken);
    d.emoji = std::move(*emoji);
    return d;
  }

  if (auto lang = ref_request(loose ? t.translate_loose : t.translate, t.langs, tail, needs_ref)) {
    Directive d = make(U"translate", spoken);
    d.lang = std::move(*lang);
    return d;
  }
  if (auto tone = ref_request(loose ? t.tone_loose : t.tone, t.tones, tail, needs_ref)) {
    Directive d = make(U"tone", spoken);
    d.tone = std::move(*tone);
    return d;
  }

  // Concision asks for a reference word only of a clause addressed to the assistant.
  if (auto cm = t.concise.match(tail);
      cm && (!addressed || !cm->group(t.concise_ref).empty() ||
             !cm->group(t.concise_ref2).empty())) {
    Directive d = make(U"tone", spoken);
    d.tone = U"精简";
    return d;
  }

  if (auto lm = t.list.match(tail); lm && (!needs_ref || !lm->group(t.list_ref).empty()))
    return make(U"list", spoken);

  if (t.bracket.match(tail)) return make(U"bracket", spoken);
  return std::nullopt;
}

}  // namespace vx::directives
