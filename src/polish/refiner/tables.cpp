// Building the refiner's tables, once, in the module's load order; the two loads.
#include "polish/refiner/tables.hpp"

#include "core/load_once.hpp"
#include "outside/assets/assets.hpp"
#include "outside/numbers/numbers.hpp"

namespace vx::refiner {

CommonTables CommonTables::build(const SealedTexts& sealed) {
  // Copied once because it serves both as the class body and inside han_re.
  const u32 han = sealed[Id::kHan];
  // Fields follow declaration order: han, alnum, stop, cn_numeral, closers, han_re, list_item.
  // alnum's Latin ranges skip × and ÷. list_item takes "12." or "3、" (not before a digit, so
  // "3.14" fails), "(2)" or "（2）", or a dash, bullet, star or middle dot followed by a blank.
  return CommonTables{
      han,
      U"A-Za-z0-9À-ÖØ-öø-ɏ",
      U"，。？！；：、“”‘’（）《》【】",
      sealed[Id::kCnNumeral],
      U"”’」』）)】》",
      rx(U"[" + han + U"]"),
      rx(U"[ \\t]*(?:\\d{1,3}[.、)）](?!\\d)|[（(]\\d{1,3}[)）]|[-•*·][ \\t])"),
  };
}

Tables Tables::build(const SealedTexts& sealed, NumberRewrites rewrites) {
  // CommonTables comes first because the opaque, spacing and chat tables are built from its class
  // bodies. An exception from any build leaves no Tables made.
  CommonTables common = CommonTables::build(sealed);
  UnwrapTables unwrap = UnwrapTables::build(sealed);
  OpaqueTables opaque = OpaqueTables::build(common);
  SpacingTables spacing = SpacingTables::build(common);
  FillerTables fillers = FillerTables::build(sealed);
  ListTables lists = ListTables::build();
  HomophoneTables homophones = HomophoneTables::build(sealed);
  SingleItemTables single_items = SingleItemTables::build();
  SignoffTables signoff = SignoffTables::build(sealed);
  EndTables ends = EndTables::build(sealed);
  ChatTables chat = ChatTables::build(sealed, common);
  BreakTables breaks = BreakTables::build();
  // Aggregate initialization binds by position, so this list must follow the member order of
  // Tables.
  return Tables{std::move(rewrites), std::move(common),  std::move(unwrap),
                std::move(opaque),   std::move(spacing), std::move(fillers),
                std::move(lists),    std::move(homophones), std::move(single_items),
                std::move(signoff),  std::move(ends),    std::move(chat),
                std::move(breaks)};
}

// Each entry points at a Regex inside this Tables, so the list is usable only while this object
// lives.
vx::re::PatternTable Tables::patterns() const {
  vx::re::PatternTable out;
  auto add = [&](std::string name, const Regex& re) { out.push_back({std::move(name), &re}); };
  // Row names carry the index, for example "_SPOKEN_EXTRAS[0]".
  auto row = [](const char* name, std::size_t i) {
    return std::string(name) + "[" + std::to_string(i) + "]";
  };
  add("_HAN_RE", common.han_re);
  add("_LIST_ITEM", common.list_item);
  add("_FENCE", unwrap.fence);
  add("_LABEL", unwrap.label);
  add("_INVISIBLE", unwrap.invisible);
  add("_LINE_END_SPACE", unwrap.line_end_space);
  add("_SPACE_RUN", unwrap.space_run);
  add("_BLANK_LINES", unwrap.blank_lines);
  add("_OPAQUE", opaque.opaque);
  add("_OPAQUE_AT", opaque.opaque_at);
  add("_HALF_AFTER_HAN", spacing.half_after_han);
  add("_LOOSE_BOUNDARY", spacing.loose_boundary);
  add("_LOOSE_NOT_NUMERAL", spacing.loose_not_numeral);
  add("_HASHTAG", spacing.hashtag);
  add("_SPACED_BOUNDARY", spacing.spaced_boundary);
  add("_LEAD_PAUSE", fillers.lead_pause);
  add("_ANSWER_HEAD", fillers.answer_head);
  add("_TAIL_HUM", fillers.tail_hum);
  add("_LEAD_NAGE", fillers.lead_nage);
  for (std::size_t i = 0; i < fillers.spoken_extras.size(); ++i)
    add(row("_SPOKEN_EXTRAS", i), fillers.spoken_extras[i].pattern);
  add("_MEDIAL_PARTICLE", fillers.medial_particle);
  add("_ANSWER_BEFORE_PARTICLE", fillers.answer_before_particle);
  add("_TOPIC_ZHEGE", fillers.topic_zhege);
  add("_LIST_FIRST", lists.list_first);
  add("_NUMBERED_LINE", lists.numbered_line);
  add("_BULLET_LINE", lists.bullet_line);
  for (std::size_t i = 0; i < homophones.sure.size(); ++i)
    add(row("_SURE_HOMOPHONES", i), homophones.sure[i].pattern);
  add("_JI_SURE", homophones.ji_sure);
  add("_JI_NOTE", homophones.ji_note);
  add("_NOTE_CUES", homophones.note_cues);
  add("_MAIL_CUES", homophones.mail_cues);
  add("_SINGLE_NUMBERED_LINE", single_items.single_numbered_line);
  add("_INLINE_FULLWIDTH_NUMBER", single_items.inline_fullwidth_number);
  add("_GREETING", signoff.greeting);
  add("_SIGNOFF", signoff.signoff);
  add("_OPENER", signoff.opener);
  add("_REPEATED_OPENER", signoff.repeated_opener);
  add("_QUESTION_END", ends.question_end);
  add("_ASK_BACK", ends.ask_back);
  add("_TRAILING_PAUSE", ends.trailing_pause);
  add("_CHAT_END", chat.chat_end);
  add("_NO_COMMA_END", chat.no_comma_end);
  add("_ENUM_CONTINUES", chat.enum_continues);
  add("_SECTION_BREAK", chat.section_break);
  add("_BREAK", breaks.sentence_end);
  return out;
}

namespace {

// This is the single store that both loads build into and that every reader goes through.
LoadOnce<Tables> g_tables;

// The initialization is positional: the four pointers fill write_digits, spell_digits,
// group_mobile and half_hour, in that order.
NumberRewrites native_rewrites() {
  return {&vx::numbers::write_digits, &vx::numbers::spell_digits, &vx::numbers::group_mobile,
          &vx::numbers::half_hour};
}

}  // namespace

const Tables& install(const SealedTexts& opened, NumberRewrites rewrites) {
  // Passes the Python module's name and a builder over texts the caller has already opened; the
  // rewrites are moved into the build.
  return g_tables.install("voxtrel.polish.refiner",
                          [&] { return Tables::build(opened, std::move(rewrites)); });
}

const Tables& tables() {
  return g_tables.get([] {
    // Bind the number rewrites first, then open every sealed entry in index order.
    NumberRewrites rewrites = native_rewrites();
    namespace sealed = vx::sealed::refiner;
    // Reserved to kCount. Texts are pushed in kEntries order, so each text's position is its
    // entry's index.
    std::vector<u32> texts;
    texts.reserve(sealed::kCount);
    for (std::string_view blob : sealed::kEntries) texts.push_back(vx::assets::open_sealed(blob));
    return Tables::build(SealedTexts(std::move(texts)), std::move(rewrites));
  });
}

// Only asks the store; it runs neither load.
bool installed() noexcept { return g_tables.built(); }

}  // namespace vx::refiner
