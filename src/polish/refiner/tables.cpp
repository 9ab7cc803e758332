// Building the refiner's tables, once, in the module's load order.
#include "polish/refiner/tables.hpp"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "outside/assets/assets.hpp"
#include "outside/numbers/numbers.hpp"
#include "sealed/refiner.hpp"

namespace vx::refiner {
namespace {

using vx::re::I;
using vx::re::M;
using vx::re::NONE;
using vx::re::S;

// A pattern of the module: a limit hit is reported through the module's logger.
Regex rx(const u32& pattern, unsigned flags = NONE) {
  return Regex(pattern, flags, "voxtrel.polish.refiner");
}

const u32& entry(const std::vector<u32>& opened, std::size_t i) {
  if (opened.size() != kSealedCount)
    throw std::invalid_argument("the refiner needs exactly 29 opened sealed texts");
  return opened[i];
}

// _OPAQUE's seven alternatives. A run of e-mail local-part characters is tried as an address
// only from its first character (`guarded`): trying it from every character of a long run
// costs quadratic time and finds nothing new, since the run up to "@" is the same from any of
// them. The one case where the scan resumes inside such a run, right after an earlier span,
// is served by the unguarded form anchored there (opaque_spans).
u32 opaque_source(const u32& stop, bool guarded) {
  const u32 tail = U"[^\\s" + stop + U"]*";
  return U"```.*?```"
         U"|`[^`\\n]+`"
         U"|(?:https?://|ftp://|www\\.)[A-Za-z0-9.\\-_~%:@]+(?:[/?#]" + tail + U")?"
         U"|" + u32(guarded ? U"(?<![A-Za-z0-9._%+\\-])" : U"") +
         U"[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+"
         U"|(?<![A-Za-z0-9])(?:~|\\.{1,2})/" + tail +
         U"|(?<![A-Za-z0-9/:.])/[A-Za-z0-9._\\-]+/" + tail +
         U"|(?<![A-Za-z0-9])[A-Za-z]:\\\\" + tail;
}

std::vector<Rule> make_sure_homophones(const std::vector<u32>& o) {
  std::vector<Rule> rows;
  rows.push_back({rx(entry(o, kSureHomophones1)), U"再\\1一下"});
  rows.push_back({rx(entry(o, kSureHomophones2)), U"提前订\\1"});
  rows.push_back({rx(entry(o, kSureHomophones3)), U"订\\1"});
  rows.push_back({rx(entry(o, kSureHomophones4)), U"订\\1\\2\\3"});
  return rows;
}

int group(const Regex& r, std::string_view name) {
  int g = r.group_index(name);
  if (g < 0)
    throw std::invalid_argument("a refiner pattern lacks its group '" + std::string(name) + "'");
  return g;
}

}  // namespace

Tables::Tables(const std::vector<u32>& o, NumberRewrites rewrites)
    : numbers(std::move(rewrites)),
      han(entry(o, kHan)),
      alnum(U"A-Za-z0-9À-ÖØ-öø-ɏ"),
      han_re(rx(U"[" + han + U"]")),
      // The info line after the opening backticks is a language name (one word of letters,
      // digits and +-#._) or nothing; any other first line is the reply's own text.
      fence(rx(U"\\A```(?:[ \\t]*[A-Za-z0-9+\\-#._]*[ \\t]*\\n)?(?P<body>.*?)\\n?```\\Z", S)),
      label(rx(entry(o, kLabel), I)),
      invisible(rx(U"[\\u200b\\u200e\\u200f\\u2060\\ufeff]")),
      // Tried only from the first blank of a run: from inside a long run that is not at a
      // line end it would fail again at every blank (quadratic); the matches are the same.
      line_end_space(rx(U"(?<![ \\t\\N{NO-BREAK SPACE}\\N{IDEOGRAPHIC SPACE}])"
                        U"[ \\t\\N{NO-BREAK SPACE}\\N{IDEOGRAPHIC SPACE}]+$",
                        M)),
      space_run(rx(U"(?<=\\S)[ \\t\\N{NO-BREAK SPACE}]{2,}")),
      blank_lines(rx(U"\\n{3,}")),
      stop(U"，。？！；：、“”‘’（）《》【】"),
      opaque(rx(opaque_source(stop, true), S)),
      opaque_at(rx(opaque_source(stop, false), S)),
      half_after_han(rx(U"(?<=[" + han + U"])(?:[,?!:;]+|\\.(?![." + alnum + U"]))[ \\t]*")),
      list_item(rx(U"[ \\t]*(?:\\d{1,3}[.、)）](?!\\d)|[（(]\\d{1,3}[)）]|[-•*·][ \\t])")),
      fillers(FillerTables::build(o)),
      lists(ListTables::build()),
      sure_homophones(make_sure_homophones(o)),
      ji_sure(rx(entry(o, kJiSure))),
      ji_note(rx(entry(o, kJiNote))),
      note_cues(rx(entry(o, kNoteCues))),
      mail_cues(rx(entry(o, kMailCues))),
      single_items(SingleItemTables::build()),
      loose_boundary(rx(U"(?<=[" + han + U"])[ \\t]+(?=[" + alnum + U"])|(?<=[" + alnum +
                        U"%‰°℃])[ \\t]+(?=[" + han + U"])")),
      cn_numeral(entry(o, kCnNumeral)),
      loose_not_numeral(rx(U"(?<=[" + han + U"])(?<![" + cn_numeral + U"])[ \\t]+(?=[" + alnum +
                           U"])|(?<=[" + alnum + U"%‰°℃])[ \\t]+(?=[" + han + U"])(?![" +
                           cn_numeral + U"])")),
      hashtag(rx(U"(?<![" + alnum + U"])#[^\\s" + stop + U",;!?#]+")),
      spaced_boundary(rx(U"(?<=[" + han + U"])[ \\t]*(?=[" + alnum + U"]|[$¥€£+\\-]\\d)|(?<=[" +
                         alnum + U"%‰°℃])[ \\t]*(?=[" + han + U"])")),
      greeting(rx(entry(o, kGreeting))),
      signoff(rx(entry(o, kSignoff))),
      opener(rx(entry(o, kOpener), S)),
      repeated_opener(rx(entry(o, kRepeatedOpener))),
      question_end(rx(entry(o, kQuestionEnd))),
      ask_back(rx(entry(o, kAskBack))),
      // Only the first mark of a run may start a match: from every mark of a long run that is
      // not at the end it would fail again at every mark (quadratic); the match is the same.
      trailing_pause(rx(U"(?<![，,、；;])[，,、；;]+\\s*$")),
      closers(U"”’」』）)】》"),
      chat_end(rx(U"(?<!。)。(?![。" + closers + U"])|[？！]+(?![" + closers + U"])")),
      no_comma_end(rx(U"(?:[，、：；？！…~～。]|[？！…。][" + closers + U"]+)$")),
      enum_continues(rx(entry(o, kEnumContinues))),
      section_break(rx(U"\\n\\s*\\n")),
      brk(rx(U"[。！？]")),
      signoff_word(group(signoff, "word")),
      signoff_name(group(signoff, "name")),
      opener_lead(group(opener, "lead")),
      opener_body(group(opener, "body")) {}

namespace {

std::once_flag g_once;
std::atomic<const Tables*> g_tables{nullptr};  // never freed: it may hold Python callables

NumberRewrites native_rewrites() {
  return {&vx::numbers::write_digits, &vx::numbers::spell_digits, &vx::numbers::group_mobile,
          &vx::numbers::half_hour};
}

}  // namespace

const Tables& install(const std::vector<u32>& opened, NumberRewrites rewrites) {
  std::call_once(g_once, [&] { g_tables.store(new Tables(opened, std::move(rewrites))); });
  return *g_tables.load();
}

const Tables& tables() {
  if (const Tables* t = g_tables.load(std::memory_order_acquire)) return *t;
  std::call_once(g_once, [] {
    // Bind the number rewrites first, then open every sealed entry in index order.
    NumberRewrites rewrites = native_rewrites();
    std::vector<u32> opened;
    opened.reserve(vx::sealed::refiner::kCount);
    for (std::size_t i = 0; i < vx::sealed::refiner::kCount; ++i)
      opened.push_back(vx::assets::open_sealed(vx::sealed::refiner::kEntries[i]));
    g_tables.store(new Tables(opened, std::move(rewrites)));
  });
  return *g_tables.load();
}

bool installed() noexcept { return g_tables.load() != nullptr; }

}  // namespace vx::refiner
