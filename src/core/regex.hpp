// Regular expressions with Python `re` semantics, over UTF-32 text, on PCRE2 (32-bit, UTF + UCP).
//
// Pattern texts are written in Python `re` syntax and translated once, at construction:
//   \Z -> \z; \s, \S -> Python's white space (str.isspace, which includes U+001C-001F and
//   U+0085, unlike PCRE2's); \w, \d -> core/unicode's isalnum (or "_") and isdecimal, and \b,
//   \B the edges of that \w, so that the library's patterns and its character tests never
//   disagree (the data is ICU's, Unicode 15.0: an older Python's re -- 3.11 has Unicode 14.0 --
//   does not count the characters Unicode 15.0 added, CJK Extension H among them); \N{NAME},
//   \uXXXX, \UXXXXXXXX -> the code point; {,n} -> {0,n}; (?P<name>...), (?P=name) kept.
// `^` in multi-line mode also holds after a final "\n" (Python), `$` holds at the end and
// before a final "\n" (Python). Flags: I (ignore case), M (multi-line), S (dot matches "\n").
// Ignoring case matches what Python's re matches, for every character: two characters are
// taken for one another when the upper-case form of their one-character lower-case mapping is
// the same (so i, I, İ and ı; ſ, s and S; ﬅ and ﬆ; ΐ and ΐ), from core/unicode's data. The
// translator writes each such letter, in and out of classes, as the set of its partners, and
// PCRE2 matches case-sensitively.
//
// Operations mirror Python's compiled-pattern methods and return what they return:
//   match / fullmatch / search (with pos and endpos), finditer / findall, sub / subn (a template
//   with \1..\99, \g<n>, \g<name> and Python's escapes, or a callback; count), split (captured
//   groups kept, unmatched ones as nullopt; maxsplit), and escape(). Empty matches follow
//   Python 3.7+: an empty match may directly follow a non-empty one, and after an empty match
//   the next one must not be empty at the same position.
//
// Safety: each match runs under PCRE2's match limit (kMatchLimit backtracking steps), depth
// limit and heap limit (kHeapLimitKiB of backtracking memory). A pathological pattern and
// subject that would backtrack for minutes stops there, within about a second at most, and
// counts as "no match" (for sub/split/finditer: the scan ends there, the rest of the text is
// left as it is) -- never an exception on ordinary text. The first such stop of each pattern is
// logged as a warning through the pattern's logger (see the constructor), naming the pattern by
// a digest of its text (never the text: many patterns are sealed) and the subject's length, so
// a pattern that backtracks badly shows up; later stops are not logged again. The log call
// takes the GIL when a Python sink is installed: a caller must not hold a C++ mutex while
// matching (core/log's rule). A pattern that fails to compile throws
// vx::re::error (with a message naming the pattern and the offset of the fault) at
// construction, as do Python-style syntax errors ("bad escape \q", "nothing to repeat", ...).
//
// Text: subjects and patterns are code points. A subject must hold no lone surrogate
// (U+D800-DFFF) and no value above U+10FFFF: it is checked once when it becomes a Subject (see
// there), which throws std::invalid_argument for one. Text that comes from Python through the
// str caster never holds one. A surrogate written as a \u or \U escape in a pattern matches
// nothing, since no subject can hold it; a literal one is an error.
//
// Known differences from Python's re, kept on purpose: flags a (ASCII) and L (locale) are
// refused with vx::re::error; a repeat count above kMaxRepeat (65535, PCRE2's bound) in {m},
// {m,}, {m,n} is refused with vx::re::error (Python takes counts up to 4294967294); a
// look-behind may hold alternatives of different fixed widths (Python refuses them); an
// unknown group name in a template raises vx::re::error (Python: IndexError); \N{...} takes Unicode names and ICU's name aliases, not the abbreviations
// Python also takes ("NBSP"); match() with pos past endpos finds nothing (Python's can report
// an empty match beyond endpos there); a back-reference ignoring case compares by PCRE2's case
// folding, not Python's lower-case mapping (so "(.)\\1" with I does not take "İi", which
// Python does); Match::lastindex is the matched group that ends last
// (ties: the one whose ")" comes last in the pattern), which is Python's answer except for
// groups inside look-arounds.
//
// Thread-safety: a Regex is immutable after construction and may be used from many threads at
// once; match data and the JIT stack are per thread, and a callback may run other matches.
// Cost: construction translates and compiles the pattern (and JIT-compiles it); the first
// pattern of a process that uses \w, \d or \b (about 30 ms) or ignores case (about 15 ms) also
// builds the translator's tables from core/unicode. match() and fullmatch() compile an
// anchored variant on first use. A call costs the subject's check when
// it is handed a plain text (O(n), about a tenth of a nanosecond per character), nothing for a
// Subject made beforehand; then the match; each further match of finditer/sub/split costs one
// JIT call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vx::re {

using u32 = std::u32string;
using u32v = std::u32string_view;
inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Limits applied to every match (see "Safety" above).
inline constexpr std::uint32_t kMatchLimit = 5'000'000;
inline constexpr std::uint32_t kDepthLimit = 5'000'000;
inline constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;
// The logger a pattern reports to when its maker names none.
inline constexpr std::string_view kLogger = "voxtrel";
// The largest repeat count a pattern may write (see "Known differences").
inline constexpr std::uint32_t kMaxRepeat = 65535;

enum Flags : unsigned { NONE = 0, I = 1u << 0, M = 1u << 1, S = 1u << 2, X = 1u << 3 };

class error : public std::runtime_error {
 public:
  error(const std::string& msg, std::size_t pos) : std::runtime_error(msg), pos(pos) {}
  std::size_t pos;  // offset in the pattern, in code points
};

class Regex;
struct TailReach;

namespace detail {
struct Compiled;  // the translated and compiled pattern a Regex owns

// Group offsets of one match: inline for up to three groups, so a match costs no allocation.
class Spans {
 public:
  Spans() = default;
  Spans(const Spans& o) { copy_from(o); }
  Spans& operator=(const Spans& o) {
    if (this != &o) copy_from(o);
    return *this;
  }
  // Sizes for n offsets without setting them (the caller sets every one).
  void resize_for_write(std::size_t n) {
    n_ = n;
    if (n > kInline) heap_.resize(n);
  }
  std::ptrdiff_t& operator[](std::size_t i) { return n_ > kInline ? heap_[i] : inline_[i]; }
  // GCC 12 reports -Warray-bounds here when a caller asks for a constant group past the inline
  // array (group 5 is offset 10): on the inline branch, which only n_ <= kInline takes and where
  // such an offset never falls. A false positive, silenced for this one line.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
  std::ptrdiff_t operator[](std::size_t i) const { return n_ > kInline ? heap_[i] : inline_[i]; }
#pragma GCC diagnostic pop
  std::size_t size() const { return n_; }

 private:
  static constexpr std::size_t kInline = 8;
  void copy_from(const Spans& o) {
    n_ = o.n_;
    heap_ = o.heap_;
    if (n_ <= kInline)
      for (std::size_t i = 0; i < n_; ++i) inline_[i] = o.inline_[i];
  }
  std::ptrdiff_t inline_[kInline];  // the first n_ are set when n_ <= kInline
  std::vector<std::ptrdiff_t> heap_;
  std::size_t n_ = 0;
};
}  // namespace detail

// A subject that has been checked: no lone surrogate (U+D800-DFFF), nothing above U+10FFFF.
// Every operation takes one, and a std::u32string, a view or a literal converts to it
// implicitly, paying the O(n) check at each conversion. A caller that runs many operations
// over one text (a loop of search(text, pos), several patterns over one text) makes the
// Subject once and hands it in, so each call costs only its match; Subject::trusted is for
// text that cannot hold such a value (a str converted by the Python caster, which refuses lone
// surrogates). The Subject is a view: the text must outlive it and every match found in it.
class Subject {
 public:
  Subject(u32v s);  // checks s; std::invalid_argument for a bad value
  Subject(const u32& s) : Subject(u32v(s)) {}
  Subject(const char32_t* s) : Subject(u32v(s)) {}
  static Subject trusted(u32v s) noexcept { return Subject(s, 0); }
  u32v view() const noexcept { return s_; }
  std::size_t size() const noexcept { return s_.size(); }

 private:
  Subject(u32v s, int) noexcept : s_(s) {}
  u32v s_;
};

// One match. Holds a view of the subject it was found in and a pointer to the compiled pattern:
// both must outlive it. Moving the Regex it came from is fine (the compiled pattern stays where
// it is); destroying the Regex ends every match it made. (The match does not share ownership
// of the pattern: a reference count written by every match of every thread is one cache line
// they all fight over, and cut eight threads' sub() throughput to a quarter.) A group number
// outside 0..groups() throws std::out_of_range, as does an unknown group name.
class Match {
 public:
  std::size_t start(int g = 0) const { return static_cast<std::size_t>(span(g).first); }
  std::size_t end(int g = 0) const { return static_cast<std::size_t>(span(g).second); }
  std::pair<std::ptrdiff_t, std::ptrdiff_t> span(int g = 0) const {
    check_group(g);
    return {spans_[2 * g], spans_[2 * g + 1]};  // (-1, -1) for a group that took no part
  }
  bool matched(int g) const {
    check_group(g);
    return spans_[2 * g] >= 0;
  }
  // Text of group g; empty for a group that took no part (check matched() to tell them apart).
  u32v group(int g = 0) const {
    const auto [s, e] = span(g);
    return s >= 0 ? subject_.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s))
                  : u32v{};
  }
  u32v group(std::string_view name) const;
  int groups() const { return static_cast<int>(spans_.size() / 2) - 1; }
  int group_index(std::string_view name) const;  // -1 when there is no such group
  const std::vector<std::pair<std::string, int>>& group_names() const;
  // Python's m.lastindex: the group that closed last; -1 for None (see "Known differences").
  int lastindex() const { return lastindex_; }
  u32v subject() const { return subject_; }
  // Python's m.expand: the template expanded against this match. Throws error for a bad
  // template (unknown group, bad escape).
  u32 expand(u32v repl) const;

 private:
  friend class Regex;
  void check_group(int g) const {
    if (g < 0 || g > groups()) [[unlikely]]
      throw_no_group(g);
  }
  [[noreturn]] static void throw_no_group(int g);
  const detail::Compiled* re_ = nullptr;
  u32v subject_;
  detail::Spans spans_;
  int lastindex_ = -1;
};

class Regex {
 public:
  // `logger` names the Python logger (core/log) that hears of the pattern's first limit hit:
  // the module's own logger ("voxtrel.polish.refiner", ...).
  explicit Regex(u32v pattern, unsigned flags = NONE, std::string_view logger = kLogger);
  // Pattern given in UTF-8 (C++ source literals); same semantics.
  static Regex utf8(std::string_view pattern, unsigned flags = NONE,
                    std::string_view logger = kLogger);
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  std::optional<Match> match(Subject s, std::size_t pos = 0, std::size_t endpos = npos) const;
  std::optional<Match> fullmatch(Subject s, std::size_t pos = 0, std::size_t endpos = npos) const;
  std::optional<Match> search(Subject s, std::size_t pos = 0, std::size_t endpos = npos) const;
  bool found(Subject s) const { return search(s).has_value(); }

  // Calls f(match) for each successive non-overlapping match, left to right; stop early by
  // returning false from f (f may also return void).
  template <class F>
  void each(Subject s, F&& f, std::size_t pos = 0, std::size_t endpos = npos) const;
  std::vector<Match> finditer(Subject s, std::size_t pos = 0, std::size_t endpos = npos) const;
  // Python's findall: for 0 groups the whole matches, for 1 group that group's text, for many
  // groups one vector per match holding every group's text ("" for a group that took no part).
  std::vector<std::vector<u32>> findall(Subject s, std::size_t pos = 0,
                                        std::size_t endpos = npos) const;
  std::size_t count(Subject s) const;  // len(findall(s))

  u32 sub(u32v repl, Subject s, std::size_t count = 0) const;
  u32 sub(const std::function<u32(const Match&)>& repl, Subject s, std::size_t count = 0) const;
  std::pair<u32, std::size_t> subn(u32v repl, Subject s, std::size_t count = 0) const;
  std::pair<u32, std::size_t> subn(const std::function<u32(const Match&)>& repl, Subject s,
                                   std::size_t count = 0) const;
  // m.expand(repl), kept for callers that hold the pattern.
  u32 expand(const Match& m, u32v repl) const;

  std::vector<std::optional<u32>> split(Subject s, std::size_t maxsplit = 0) const;
  // split() as views into s (nullopt for a group that took no part): no copies.
  std::vector<std::optional<u32v>> split_views(Subject s, std::size_t maxsplit = 0) const;

  int groups() const;
  int group_index(std::string_view name) const;  // -1 when there is no such group
  const std::vector<std::pair<std::string, int>>& group_names() const;
  u32v pattern() const;
  unsigned flags() const;
  std::optional<TailReach> tail_reach() const;  // see tail_reach below

  // Throws std::invalid_argument when s holds a lone surrogate or a value above U+10FFFF.
  static void check_text(u32v s);

 private:
  std::unique_ptr<detail::Compiled> impl_;
  enum class Mode { search, match, full };
  // One attempt over a checked subject.
  std::optional<Match> run_(u32v s, std::size_t pos, std::size_t endpos, Mode mode,
                            bool notempty_atstart) const;
};

// What a pattern's syntax says about where its matches lie, for a caller that would search only
// the tail of a long text: every match ends at the end of its subject, is at most `longest`
// characters long, and looks behind its start at most `behind` characters. tail_reach gives it
// when the pattern ends in \Z outside any group and has no top-level alternative, no
// \A, ^, back-reference, unbounded repeat (*, +, {m,}), inline flag or comment group; nullopt
// whenever in doubt. Searching the last longest + behind characters of a text as their own
// subject then finds what a search of the whole text finds (the look-behinds see the same
// characters). Regex::tail_reach reads the Regex's own pattern (nullopt under the X flag).
// Pure, O(length of the pattern).
struct TailReach {
  std::size_t longest = 0;
  std::size_t behind = 0;
};
std::optional<TailReach> tail_reach(u32v pattern);

// Python's re.escape: a backslash before each of ()[]{}?*+-|^$\.&~# and the ASCII white space
// \t \n \v \f \r and space; every other character is kept.
u32 escape(u32v s);

template <class F>
void Regex::each(Subject subject, F&& f, std::size_t pos, std::size_t endpos) const {
  const u32v s = subject.view();
  if (endpos > s.size()) endpos = s.size();
  bool after_empty = false;
  while (pos <= endpos) {
    auto m = run_(s, pos, endpos, Mode::search, after_empty);
    if (!m) break;
    if constexpr (std::is_same_v<decltype(f(*m)), bool>) {
      if (!f(*m)) return;
    } else {
      f(*m);
    }
    after_empty = (m->end() == m->start());
    pos = m->end();
  }
}

}  // namespace vx::re
