// Building the directives module's tables, once, in the module's load order.
#include "polish/directives/tables.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/text.hpp"
#include "core/load_once.hpp"
#include "outside/assets/assets.hpp"
#include "sealed/directives.hpp"

namespace vx::directives {
namespace {

// The module's logger, which hears of a pattern's limit hit.
constexpr std::string_view kLogger = "voxtrel.polish.directives";

using Id = vx::sealed::directives::Id;

// Each call runs the opener once for the piece at the Id's numeric value, so the number and order
// of piece calls across the constructor is the exact sequence of indexes the opener receives.
u32 piece(const Opener& open, Id id) { return open(static_cast<std::size_t>(id)); }

// A negative index from group_index means the group is absent. That becomes std::invalid_argument,
// naming the group and the pattern's text, and it propagates out of the Tables constructor.
int group(const Regex& r, std::string_view name) {
  int g = r.group_index(name);
  if (g < 0)
    throw std::invalid_argument("a directives pattern lacks its group '" + std::string(name) +
                                "': " + vx::text::to_utf8(r.pattern()));
  return g;
}

// The "what" and "n" indexes are looked up before the Regex is moved into the result. Either one
// missing throws.
EmojiPattern emoji_pattern(u32 source) {
  Regex re(source);
  int what = group(re, "what"), n = group(re, "n");
  return {std::move(re), what, n};
}

// `value` names the second group the caller reads: "lang" for translation, "tone" for tone.
RefPattern ref_pattern(u32 source, std::string_view value) {
  Regex re(source);
  int ref = group(re, "ref"), v = group(re, value);
  return {std::move(re), ref, v};
}

// _EMOJI_WORDS: each row a stored piece (by its name) or a plain word pattern, and its emoji.
std::vector<EmojiWord> emoji_words(const Opener& open) {
  struct Row {
    const char32_t* plain;  // the word pattern, or nullptr for the stored piece `stored`
    Id stored;
    const char32_t* emoji;
  };
  // Plain rows carry a value-initialized Id that is never read, because the non-null pattern is
  // used instead.
  constexpr auto stored = [](Id id, const char32_t* emoji) { return Row{nullptr, id, emoji}; };
  constexpr auto word = [](const char32_t* plain, const char32_t* emoji) {
    return Row{plain, Id{}, emoji};
  };
  // The 17 stored rows open their pieces in row order, interleaved with 11 plain rows that open
  // nothing. Reordering rows changes both the opener's sequence and the order of the emoji lookup.
  static constexpr Row kRows[] = {
      stored(Id::kEmojiWord1, U"😂"),  stored(Id::kEmojiWord2, U"😆"),
      stored(Id::kEmojiWord3, U"😊"),  stored(Id::kEmojiWord4, U"❤️"),
      stored(Id::kEmojiWord5, U"💪"),  stored(Id::kEmojiWord6, U"😭"),
      stored(Id::kEmojiWord7, U"👍"),  stored(Id::kEmojiWord8, U"🙏"),
      stored(Id::kEmojiWord9, U"😠"),  stored(Id::kEmojiWord10, U"🤔"),
      stored(Id::kEmojiWord11, U"🎉"), stored(Id::kEmojiWord12, U"👏"),
      word(U"握手", U"🤝"),  stored(Id::kEmojiWord14, U"👌"),
      word(U"酷|墨镜", U"😎"), stored(Id::kEmojiWord16, U"☺️"),
      stored(Id::kEmojiWord17, U"🙄"), word(U"捂脸", U"🤦"),
      stored(Id::kEmojiWord19, U"😅"), stored(Id::kEmojiWord20, U"😴"),
      word(U"太阳", U"☀️"),  word(U"月亮", U"🌙"),
      word(U"星星", U"⭐"),  word(U"玫瑰|花", U"🌹"),
      word(U"咖啡", U"☕"),  word(U"蛋糕", U"🎂"),
      word(U"火", U"🔥"),    word(U"眨眼", U"😉"),
  };
  std::vector<EmojiWord> rows;
  rows.reserve(std::size(kRows));
  for (const Row& r : kRows) {
    u32 pattern = r.plain ? u32(r.plain) : piece(open, r.stored);  // stored rows open in order
    // Each word is compiled without flags and with the module's logger, so a limit hit while
    // searching it is reported there.
    rows.push_back({Regex(pattern, vx::re::NONE, kLogger), u32(r.emoji)});
  }
  return rows;
}

// Several keys share a value, Han numerals and ASCII digits alike, covering counts 1 to 5.
std::vector<std::pair<u32, int>> counts() {
  return {{U"一", 1}, {U"1", 1}, {U"二", 2}, {U"两", 2}, {U"2", 2}, {U"三", 3},
          {U"3", 3},  {U"四", 4}, {U"4", 4}, {U"五", 5}, {U"5", 5}};
}

// Two words per language code. The order here is also the order of the translation alternation
// built by lang_words.
std::vector<std::pair<u32, u32>> langs() {
  return {{U"英语", U"en"}, {U"英文", U"en"}, {U"日语", U"ja"},
          {U"日文", U"ja"}, {U"中文", U"zh"}, {U"汉语", U"zh"}};
}

// Each row expands to one (word, tone) pair per word, in row order and then word order: 21 pairs
// in all.
std::vector<std::pair<u32, u32>> tones() {
  std::vector<std::pair<u32, u32>> out;
  auto row = [&](const char32_t* tone, std::initializer_list<const char32_t*> words) {
    for (const char32_t* w : words) out.emplace_back(w, tone);
  };
  row(U"正式", {U"正式", U"书面", U"官方", U"严肃", U"专业"});
  row(U"口语", {U"口语", U"随意", U"轻松", U"亲切", U"自然"});
  row(U"精简", {U"简洁", U"简短", U"简单", U"短", U"精简", U"简练"});
  row(U"客气", {U"礼貌", U"客气", U"温和", U"委婉", U"柔和"});
  return out;
}

// The language words of the translation patterns, in table order, joined by "|".
u32 lang_words() {
  u32 out;
  // The separator goes only between words, so six words give five "|" and no leading or trailing
  // one.
  for (const auto& [word, code] : langs()) out += (out.empty() ? U"" : U"|") + word;
  return out;
}

// The tone words, longest first, equal lengths in table order, joined by "|".
u32 tone_words() {
  std::vector<std::pair<u32, u32>> rows = tones();
  // Lengths are in code points. The two-character words keep their table order, and the
  // one-character 短 moves to the end, so a longer word is tried before any shorter one it could
  // begin with.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  u32 out;
  for (const auto& [word, tone] : rows) out += (out.empty() ? U"" : U"|") + word;
  return out;
}

// The pattern texts are built and compiled one kind at a time. A compile error therefore stops
// before the later kinds' pieces are opened, and the tables are left unbuilt.
std::array<std::pair<u32, Regex>, 4> starts_like(const Opener& open, const u32& ref,
                                                 const u32& position) {
  // Each entry opens its pieces in order, emoji first.
  u32 emoji = U"^" + position + piece(open, Id::kStartsEmoji);
  Regex emoji_re(emoji);
  u32 translate = U"^(?:把|将)?" + ref + piece(open, Id::kStartsTranslate);
  Regex translate_re(translate);
  // The "(?:" opened here is left unclosed in this text, so the kStartsTone piece has to close it
  // for the pattern to compile.
  u32 tone = U"^(?:把|将)?(?:" + ref + piece(open, Id::kStartsTone);
  Regex tone_re(tone);
  // The list pattern is built with separate statements so that the head is opened before the end.
  // The operands of an overloaded + have no fixed evaluation order.
  u32 list = piece(open, Id::kStartsListHead);
  list += ref;
  list += piece(open, Id::kStartsListEnd);
  Regex list_re(list);
  return {{{U"emoji", std::move(emoji_re)},
           {U"translate", std::move(translate_re)},
           {U"tone", std::move(tone_re)},
           {U"list", std::move(list_re)}}};
}

}  // namespace

// Example: "X" with loose becomes "(?:X)?", so the whole piece may be skipped. Without loose, the
// text is copied unchanged.
u32 optional(u32v pattern, bool loose) {
  if (!loose) return u32(pattern);
  return U"(?:" + u32(pattern) + U")?";
}

// All three pieces are opened on every call, loose or not, and before anything is appended. The
// ")" written after `what` closes a group that the pieces before it must open.
u32 emoji_source(const Opener& open, u32v position, bool loose, u32v what, u32v noun) {
  u32 verb = piece(open, Id::kEmojiVerb);
  u32 count = piece(open, Id::kEmojiCount);
  u32 end = piece(open, Id::kEmojiEnd);
  u32 out = U"^";
  out += position;
  out += U"(?:再)?";
  out += optional(verb, loose);
  out += count;
  out += what;
  out += U")(?:的)?";
  out += noun;
  out += end;
  return out;
}

// The "(?P<lang>" group is left open here, so the kTranslateEnd piece has to close it. The whole
// ref group is optional, so a match may leave it unset.
u32 translate_source(const Opener& open, u32v ref, bool loose) {
  u32 verb = piece(open, Id::kTranslateVerb);
  u32 end = piece(open, Id::kTranslateEnd);
  u32 out = U"^(?:把|将)?(?P<ref>";
  out += ref;
  out += U")?(?:帮我)?";
  out += optional(verb, loose);
  out += U"(?P<lang>";
  out += lang_words();
  out += end;
  return out;
}

// The four pieces are opened on every call, in this order. The ref and tone groups that
// ref_pattern checks must come out balanced across these pieces.
u32 tone_source(const Opener& open, u32v ref, bool loose) {
  u32 ref_end = piece(open, Id::kToneRefEnd);
  u32 verb = piece(open, Id::kToneVerb);
  u32 degree = piece(open, Id::kToneDegree);
  u32 end = piece(open, Id::kToneEnd);
  u32 out = U"^(?:把|将)?(?P<ref>";
  out += ref;
  out += ref_end;
  out += optional(verb, loose);
  out += degree;
  out += tone_words();
  out += end;
  return out;
}

// Members initialize in declaration order, not in the order written, so each group index is read
// after its pattern exists. Lambdas also see `ref` and `position` already set. last_clause
// searches for the last short clause. In "今天开会，帮我翻译成英文。", starting at "^" fails because "，帮我…" is
// not all closing punctuation. Starting at "，", the lazy tail grows to "帮我翻译成英文", which is
// followed only by "。" and then the end.
Tables::Tables(const Opener& open)
    : addressee(piece(open, Id::kAddressee)),
      not_directive(piece(open, Id::kNotDirective)),
      last_clause(U"(?:^|(?P<sep>[。！？!?；;\\n，,]))\\s*(?P<tail>[^。！？!?；;\\n，,]{2,30}?)"
                  U"[。！？!?；;，,\\s]*$"),
      last_sep(group(last_clause, "sep")),
      last_tail(group(last_clause, "tail")),
      ref(piece(open, Id::kRef)),
      emoji_words(directives::emoji_words(open)),
      bare_emoji(piece(open, Id::kBareEmoji)),
      position(piece(open, Id::kPosition)),
      counts(directives::counts()),
      langs(directives::langs()),
      tones(directives::tones()),
      concise([&] {
        // mid and end are opened as separate statements, in that order, before the single
        // concatenation. The group ref2 read just below must be named inside these pieces, because
        // only ref is written here.
        u32 mid = piece(open, Id::kConciseMid);
        u32 end = piece(open, Id::kConciseEnd);
        return Regex(U"^(?:把|将)?(?P<ref>" + ref + mid + ref + end, vx::re::NONE, kLogger);
      }()),
      concise_ref(group(concise, "ref")),
      concise_ref2(group(concise, "ref2")),
      emoji_noun(piece(open, Id::kEmojiNoun)),
      emoji(emoji_pattern(emoji_source(open, position, false, kDefaultWhat, emoji_noun))),
      emoji_loose(emoji_pattern(emoji_source(open, position, true, kDefaultWhat, emoji_noun))),
      emoji_bare(emoji_pattern(emoji_source(open, position, false, bare_emoji, U""))),
      emoji_bare_loose(emoji_pattern(emoji_source(open, position, true, bare_emoji, U""))),
      translate(ref_pattern(translate_source(open, ref, false), "lang")),
      translate_loose(ref_pattern(translate_source(open, ref, true), "lang")),
      tone(ref_pattern(tone_source(open, ref, false), "tone")),
      tone_loose(ref_pattern(tone_source(open, ref, true), "tone")),
      bracket(piece(open, Id::kBracket)),
      clause_split(U"[，,。！？!?；;\\n]"),
      clause_split_kept(U"(" + u32(clause_split.pattern()) + U")"),
      list([&] {
        // The group ref that list_ref reads must be named in the opened texts, because nothing
        // written here adds one.
        u32 head = piece(open, Id::kListHead);
        u32 end = piece(open, Id::kListEnd);
        return Regex(head + ref + end, vx::re::NONE, kLogger);
      }()),
      list_ref(group(list, "ref")),
      bare_ok(piece(open, Id::kBareOk)),
      correction_alone(piece(open, Id::kCorrectionAlone)),
      correction_head(piece(open, Id::kCorrectionHead)),
      clause(U"[^。！？!?；;\\n，,]+"),
      starts_like(directives::starts_like(open, ref, position)),
      never(U"(?!)"),
      ref_anywhere(ref + piece(open, Id::kRefAnywhereEnd)),
      help_words(piece(open, Id::kHelpWords)) {}

// A linear scan over the four kinds. An unknown kind gets "(?!)", which fails at every position,
// so callers can match without checking first.
const Regex& Tables::starts_like_for(u32v kind) const {
  for (const auto& [name, re] : starts_like)
    if (name == kind) return re;
  return never;
}

vx::re::PatternTable Tables::patterns() const {
  vx::re::PatternTable out;
  // Entries hold addresses of members, so the table is only as valid as this Tables object.
  auto add = [&](std::string name, const Regex& re) { out.push_back({std::move(name), &re}); };
  add("_ADDRESSEE", addressee);
  add("_NOT_DIRECTIVE", not_directive);
  add("_LAST_CLAUSE", last_clause);
  for (std::size_t i = 0; i < emoji_words.size(); ++i)
    add("_EMOJI_WORDS[" + std::to_string(i) + "]", emoji_words[i].word);
  add("_CONCISE", concise);
  add("_EMOJI", emoji.re);
  add("_EMOJI_LOOSE", emoji_loose.re);
  add("_EMOJI_BARE", emoji_bare.re);
  add("_EMOJI_BARE_LOOSE", emoji_bare_loose.re);
  add("_TRANSLATE", translate.re);
  add("_TRANSLATE_LOOSE", translate_loose.re);
  add("_TONE", tone.re);
  add("_TONE_LOOSE", tone_loose.re);
  add("_BRACKET", bracket);
  add("_CLAUSE_SPLIT", clause_split);
  add("_CLAUSE_SPLIT_KEPT", clause_split_kept);
  add("_LIST", list);
  add("_BARE_OK", bare_ok);
  add("_CORRECTION_ALONE", correction_alone);
  add("_CORRECTION_HEAD", correction_head);
  add("_CLAUSE", clause);
  for (const auto& [kind, re] : starts_like) {
    std::string name = "_STARTS_LIKE[";
    for (char32_t c : kind) name.push_back(static_cast<char>(c));  // the kinds are ASCII
    add(name + "]", re);
  }
  add("_NEVER", never);
  add("_REF_ANYWHERE", ref_anywhere);
  add("_HELP_WORDS", help_words);
  return out;
}

namespace {

LoadOnce<Tables> g_tables;  // a failed build leaves nothing installed

}  // namespace

const Tables& install(const Opener& open) {
  return g_tables.install("voxtrel.polish.directives", [&] { return Tables(open); });
}

const Tables& tables() {
  return g_tables.get([] {
    return Tables([](std::size_t i) {
      // The fallback opener maps each index straight to its sealed entry, opened through the C++
      // asset reader.
      return vx::assets::open_sealed(vx::sealed::directives::kEntries[i]);
    });
  });
}

// Only reports whether the tables exist. It never triggers a build.
bool installed() noexcept { return g_tables.built(); }

}  // namespace vx::directives
