// Building the clarify module's tables, once, in the module's load order.
#include "polish/clarify/tables.hpp"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/text.hpp"
#include "outside/assets/assets.hpp"
#include "sealed/clarify.hpp"

namespace vx::clarify {
namespace {

using Id = vx::sealed::clarify::Id;

// Looks up the index of a named group. If the group is missing, it throws, and the message names
// both the group and the pattern. A pattern lacking a group the corrections read therefore fails
// the build instead of yielding -1 at match time.
int group(const Regex& r, std::string_view name) {
  int g = r.group_index(name);
  if (g < 0)
    throw std::invalid_argument("a clarify pattern lacks its group '" + std::string(name) +
                                "': " + vx::text::to_utf8(r.pattern()));
  return g;
}

// Calls the opener once for each index, from 0 to 8 in order. The static_assert ties the array
// size to kCount, so a changed piece count stops compilation rather than leaving a piece unopened.
std::array<u32, 9> open_all(const Opener& open) {
  static_assert(vx::sealed::clarify::kCount == 9);
  std::array<u32, 9> out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = open(i);
  return out;
}

// Uses the Id's underlying value directly as the array index.
const u32& piece(const std::array<u32, 9>& pieces, Id id) {
  return pieces[static_cast<std::size_t>(id)];
}

u32 cat(std::initializer_list<u32v> parts) {
  u32 out;
  for (u32v p : parts) out += p;
  return out;
}

// Joins the spelled forms with "|" in table order, e.g. "木子李|弓长张|…". The bar is added only once
// `out` is nonempty, so there is no leading separator.
u32 spelled_alternatives() {
  u32 out;
  for (const Surname& s : SPLIT_SURNAMES) {
    if (!out.empty()) out += U'|';
    out += s.spelled;
  }
  return out;
}

// Compiles the source, then reads every group index. A missing group throws before a half-built
// record is returned.
Example example_pattern(u32v source) {
  Regex re(source);
  int x = group(re, "x"), y = group(re, "y"), z = group(re, "z");
  return {std::move(re), x, y, z};
}

Split split_pattern(u32v source) {
  Regex re(source);
  int s = group(re, "split"), z = group(re, "z");
  return {std::move(re), s, z};
}

Change change_pattern(u32v source) {
  Regex re(source);
  int x = group(re, "x"), y = group(re, "y");
  return {std::move(re), x, y};
}

}  // namespace

// Members are initialised in their declaration order in tables.hpp, not in the order written here.
// Later members read earlier ones: example_source reads pieces, boundary and after, and
// change_source reads time and day. Reordering the fields in the struct would make these reads
// touch members not yet built.
Tables::Tables(const Opener& open)
    : pieces(open_all(open)),
      boundary(cat({U"(?:^|(?<=[", PUNCT, U"\n]))\\s*"})),
      after(cat({U"\\s*(?P<tail>[", PUNCT, U"]?)(?=\\s*(?:$|\\n|", HAN, U"|[A-Za-z]))"})),
      example_source(cat({boundary, piece(pieces, Id::kExampleHead), HAN,
                          U"{1,3})[，,]?(?:是|就是)(?P<y>", HAN, piece(pieces, Id::kExampleMid),
                          HAN, U"{1,3})", after})),
      example(example_pattern(example_source)),
      split_source(cat({boundary, U"(?:就是|是)?(?P<split>", spelled_alternatives(),
                        U")(?:的(?P<z>", HAN, U"))?", after})),
      split(split_pattern(split_source)),
      radical_source(cat({boundary, U"(?:是|就是)?(?:", HAN, piece(pieces, Id::kRadicalMid), HAN,
                          U")", after})),
      radical(radical_source),
      radical_z(group(radical, "z")),
      radical_core(cat({U"(?:", HAN, piece(pieces, Id::kRadicalMid), HAN, U")"})),
      retract_source(cat({boundary, piece(pieces, Id::kRetractBody), after})),
      retract(retract_source),
      sentence_end(SENTENCE_END),
      num_ch(piece(pieces, Id::kNumCh)),
      time(cat({U"(?:[01]?\\d|2[0-3]|[", num_ch, piece(pieces, Id::kTimeMid), num_ch,
                U"\\d]{1,3}分?)?)"})),
      day(cat({piece(pieces, Id::kDayHead), num_ch, U"]{1,3})号"})),
      time_whole(time),
      day_whole(day),
      change_source(cat({U"(?<![\\d", num_ch, U"])(?P<x>", time, U"|", day,
                         piece(pieces, Id::kChangeMid), time, U"|", day, U")(?![\\d", num_ch,
                         U":：点号])"})),
      change(change_pattern(change_source)),
      subject(piece(pieces, Id::kSubject)) {}

// Scans all 26 rows linearly. When no row matches, it returns an empty view.
u32v Tables::surname_of(u32v spelled) noexcept {
  for (const Surname& s : SPLIT_SURNAMES)
    if (s.spelled == spelled) return s.surname;
  return {};
}

namespace {

std::mutex g_mutex;  // serialises building; a failed build leaves nothing installed
// Stays null until a build succeeds, and is set only once after that.
std::atomic<const Tables*> g_tables{nullptr};

}  // namespace

// Double-checked: the first load serves the built tables without locking. The second check, made
// under the lock, catches a build another thread finished while this one waited. If the Tables
// constructor throws, the store is skipped, so a later call tries again.
const Tables& install(const Opener& open) {
  if (const Tables* t = g_tables.load(std::memory_order_acquire)) return *t;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (const Tables* t = g_tables.load(std::memory_order_acquire)) return *t;
  const Tables* built = new Tables(open);  // never freed: it lives as long as the process
  g_tables.store(built, std::memory_order_release);
  return *built;
}

// If some caller has already installed the tables, the opener built here is never called.
const Tables& tables() {
  if (const Tables* t = g_tables.load(std::memory_order_acquire)) return *t;
  return install([](std::size_t i) {
    return vx::assets::open_sealed(vx::sealed::clarify::kEntries[i]);
  });
}

// True only after a build has succeeded and been stored.
bool installed() noexcept { return g_tables.load(std::memory_order_acquire) != nullptr; }

}  // namespace vx::clarify
