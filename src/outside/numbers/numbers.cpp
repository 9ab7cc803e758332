// Chinese numbers: the four rewrites and the exact reader (see numbers.hpp for the rules).
#include "outside/numbers/numbers.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/text.hpp"

namespace vx::numbers {
namespace {

using u32 = std::u32string;
using u32v = std::u32string_view;

// ---------------------------------------------------------------------------------------------
// Exact integers as ASCII digit strings (no leading zeros; "0" for zero).

std::string trim_zeros(std::string s) {
  std::size_t i = 0;
  while (i + 1 < s.size() && s[i] == '0') ++i;
  s.erase(0, i);
  if (s.empty()) s = "0";
  return s;
}

std::string add(const std::string& a, const std::string& b) {
  std::string r;
  r.reserve(std::max(a.size(), b.size()) + 1);
  int carry = 0;
  std::size_t i = a.size(), j = b.size();
  while (i > 0 || j > 0 || carry) {
    int s = carry;
    if (i > 0) s += a[--i] - '0';
    if (j > 0) s += b[--j] - '0';
    r.push_back(static_cast<char>('0' + s % 10));
    carry = s / 10;
  }
  std::reverse(r.begin(), r.end());
  return trim_zeros(std::move(r));
}

std::string shift(std::string a, std::size_t k) {  // a × 10^k
  if (a == "0") return a;
  a.append(k, '0');
  return a;
}

std::string small(unsigned v) { return std::to_string(v); }

// a < b for canonical digit strings.
bool less(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// v / 10^k as plain decimal text with trailing fraction zeros removed: ("35000", 4) -> "3.5".
std::string div_pow10(const std::string& v, std::size_t k) {
  std::string s = v;
  if (s.size() <= k) s.insert(0, k + 1 - s.size(), '0');
  std::string ip = s.substr(0, s.size() - k), fp = s.substr(s.size() - k);
  while (!fp.empty() && fp.back() == '0') fp.pop_back();
  ip = trim_zeros(ip);
  return fp.empty() ? ip : ip + "." + fp;
}

// ---------------------------------------------------------------------------------------------
// Characters.

// A numeral character of the rewrites (simplified forms only).
constexpr bool is_run_char(char32_t c) noexcept {
  switch (c) {
    case U'零': case U'〇': case U'一': case U'二': case U'三': case U'四': case U'五':
    case U'六': case U'七': case U'八': case U'九': case U'两': case U'幺': case U'十':
    case U'百': case U'千': case U'万': case U'亿':
      return true;
    default:
      return false;
  }
}

// A digit read one by one: 零 〇 一 … 九 幺 -> 0..9, else -1.
int plain_digit(char32_t c) noexcept {
  switch (c) {
    case U'零': case U'〇': return 0;
    case U'一': case U'幺': return 1;
    case U'二': return 2;
    case U'三': return 3;
    case U'四': return 4;
    case U'五': return 5;
    case U'六': return 6;
    case U'七': return 7;
    case U'八': return 8;
    case U'九': return 9;
    default: return -1;
  }
}

using text::is_ascii_digit;
using text::is_ascii_letter;
int nd_value(char32_t c) noexcept {  // value of a Unicode decimal digit (Nd), else -1
  if (is_ascii_digit(c)) return static_cast<int>(c - U'0');
  if (c < 0x80) return -1;
  if (u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER) return -1;
  return u_charDigitValue(static_cast<UChar32>(c));
}

bool starts_with(u32v t, std::size_t i, u32v w) noexcept {
  return i <= t.size() && t.size() - i >= w.size() && t.compare(i, w.size(), w) == 0;
}
bool ends_with_at(u32v t, std::size_t end, u32v w) noexcept {  // t[..end) ends with w
  return end >= w.size() && t.compare(end - w.size(), w.size(), w) == 0;
}
bool in(char32_t c, u32v set) noexcept { return set.find(c) != u32v::npos; }

template <std::size_t N>
bool starts_with_any(u32v t, std::size_t i, const std::array<u32v, N>& words) noexcept {
  for (u32v w : words)
    if (starts_with(t, i, w)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Tokens and the strict cardinal grammar, shared by parse() and the rewrites.

struct Tok {
  enum Kind { DIG, ZERO, PLACE, BIG, ARABIC, POINT };
  explicit Tok(Kind k, int value = 0) : kind(k), v(value) {}
  Kind kind;
  int v = 0;             // DIG: 1..9; PLACE: 1..3 (power of ten); BIG: 4 or 8
  bool liang = false;    // 两 (2 only right before a place or alone)
  bool yao = false;      // 幺 (1 only in digits read one by one)
  std::string ar;        // ARABIC: integer digits (canonical)
  std::string frac;      // ARABIC: fraction digits as written
  bool point = false;    // ARABIC: written with "."
  std::size_t len = 1;   // ARABIC: number of digit characters before any point
  std::string raw;       // ARABIC: the integer digits as written (leading zeros kept)
};

// Classifies one character as a token; `wide` also accepts capitals and traditional forms.
std::optional<Tok> han_tok(char32_t c, bool wide) {
  auto dig = [](int v) { return Tok(Tok::DIG, v); };
  auto place = [](int p) { return Tok(Tok::PLACE, p); };
  auto big = [](int p) { return Tok(Tok::BIG, p); };
  switch (c) {
    case U'零': case U'〇': return Tok(Tok::ZERO);
    case U'一': return dig(1);
    case U'幺': { Tok t = dig(1); t.yao = true; return t; }
    case U'二': return dig(2);
    case U'两': { Tok t = dig(2); t.liang = true; return t; }
    case U'三': return dig(3);
    case U'四': return dig(4);
    case U'五': return dig(5);
    case U'六': return dig(6);
    case U'七': return dig(7);
    case U'八': return dig(8);
    case U'九': return dig(9);
    case U'十': return place(1);
    case U'百': return place(2);
    case U'千': return place(3);
    case U'万': return big(4);
    case U'亿': return big(8);
    default: break;
  }
  if (!wide) return std::nullopt;
  switch (c) {
    case U'壹': return dig(1);
    case U'贰': case U'貳': return dig(2);
    case U'兩': { Tok t = dig(2); t.liang = true; return t; }
    case U'叁': case U'參': return dig(3);
    case U'肆': return dig(4);
    case U'伍': return dig(5);
    case U'陆': case U'陸': return dig(6);
    case U'柒': return dig(7);
    case U'捌': return dig(8);
    case U'玖': return dig(9);
    case U'拾': return place(1);
    case U'佰': return place(2);
    case U'仟': return place(3);
    case U'萬': return big(4);
    case U'億': return big(8);
    default: return std::nullopt;
  }
}

// What a cardinal looked like, for the rewrites' formatting.
struct Cardinal {
  std::string value;      // canonical digits
  int ends_big = 0;       // 4, 8 or 12 when the number ends with 万, 亿 or 万亿
  int elided_big = 0;     // 4 or 8 when it ends with an elided digit after 万 or 亿
  bool han_only = true;   // no Arabic token took part
};

class Grammar {
 public:
  Grammar(const std::vector<Tok>& toks, std::size_t b, std::size_t e, bool elide)
      : t_(toks), p_(b), e_(e), elide_(elide) {}

  // The whole range as one cardinal, or nullopt.
  std::optional<Cardinal> cardinal() {
    Cardinal c;
    auto w1 = wan_part(true, c);
    if (!w1) return std::nullopt;
    std::string value = w1->value;
    bool w1_big = w1->ends_big;
    if (at(Tok::BIG, 8)) {
      ++p_;
      c.elided_big = 0;
      if (p_ == e_) {
        c.value = shift(value, 8);
        c.ends_big = w1_big ? 12 : 8;
        return c;
      }
      if (w1_big) return std::nullopt;  // 万亿 takes no group after it
      bool zero = false;
      if (at(Tok::ZERO)) { zero = true; ++p_; }
      if (!zero && elide_ && p_ + 1 == e_ && single_digit(p_)) {
        c.value = add(shift(value, 8), shift(small(digit(p_)), 7));
        c.elided_big = 8;
        ++p_;
        return c;
      }
      Cardinal sub;
      auto w2 = wan_part(zero, sub);
      if (!w2 || p_ != e_) return std::nullopt;
      if (sub.han_only) {
        const bool below = less(w2->value, "10000000");
        if (below != zero) return std::nullopt;
      }
      c.han_only = c.han_only && sub.han_only;
      c.value = add(shift(value, 8), w2->value);
      c.ends_big = w2->ends_big ? 4 : 0;
      c.elided_big = sub.elided_big;
      return c;
    }
    if (p_ != e_) return std::nullopt;
    c.value = value;
    c.ends_big = w1->ends_big ? 4 : 0;
    return c;
  }

 private:
  struct Part {
    std::string value;
    bool ends_big = false;  // ended with 万 and nothing after it
  };

  bool at(Tok::Kind k, int v = -1) const {
    return p_ < e_ && t_[p_].kind == k && (v < 0 || t_[p_].v == v);
  }
  bool single_digit(std::size_t i) const {
    const Tok& k = t_[i];
    if (k.kind == Tok::DIG) return !k.liang && !k.yao;
    return k.kind == Tok::ARABIC && !k.point && k.len == 1 && k.ar != "0";
  }
  int digit(std::size_t i) const {
    const Tok& k = t_[i];
    return k.kind == Tok::DIG ? k.v : k.ar[0] - '0';
  }

  // A group below 万 (or an Arabic integer standing for one), optionally followed by 万 and
  // its tail. `bare_ten` allows a leading 十 without a digit (十五, 十万).
  std::optional<Part> wan_part(bool bare_ten, Cardinal& c) {
    bool arabic = false;
    auto s1 = section(bare_ten, arabic, c);
    if (!s1) return std::nullopt;
    if (arabic) c.han_only = false;
    if (!at(Tok::BIG, 4)) return Part{*s1, false};
    ++p_;
    if (p_ == e_ || at(Tok::BIG, 8)) return Part{shift(*s1, 4), true};
    bool zero = false;
    if (at(Tok::ZERO)) { zero = true; ++p_; }
    if (!zero && elide_ && p_ + 1 == e_ && single_digit(p_)) {
      std::string v = add(shift(*s1, 4), shift(small(digit(p_)), 3));
      ++p_;
      c.elided_big = 4;
      return Part{v, false};
    }
    bool arabic2 = false;
    auto s2 = section(zero, arabic2, c);
    if (!s2) return std::nullopt;
    if (arabic2) {
      c.han_only = false;
    } else if (less(*s2, "1000") != zero) {
      return std::nullopt;  // 一万零五百 needs its 零, 一万五千 takes none
    }
    return Part{add(shift(*s1, 4), *s2), false};
  }

  // A section below 万: terms "digit place" in falling order, one 零 for skipped places, then
  // an optional unit digit; or one Arabic integer of any size (the whole section).
  std::optional<std::string> section(bool bare_ten, bool& arabic, Cardinal& c) {
    if (p_ < e_ && t_[p_].kind == Tok::ARABIC && !t_[p_].point &&
        !(p_ + 1 < e_ && t_[p_ + 1].kind == Tok::PLACE)) {
      arabic = true;
      return t_[p_++].ar;
    }
    unsigned value = 0;
    int last_power = 4;  // places must fall below this
    int last_place = -1;
    int terms = 0;
    bool pending_zero = false;
    while (p_ < e_) {
      const Tok& k = t_[p_];
      if (k.kind == Tok::ZERO) {
        if (terms == 0 || pending_zero || last_power <= 0) return std::nullopt;
        pending_zero = true;
        ++p_;
        continue;
      }
      if (k.kind == Tok::PLACE && k.v == 1 && terms == 0 && bare_ten) {
        value = 10;
        last_power = 1;
        last_place = 1;
        ++terms;
        ++p_;
        continue;
      }
      const bool is_digit = k.kind == Tok::DIG ||
                            (k.kind == Tok::ARABIC && !k.point && k.len == 1);
      if (!is_digit || k.yao) break;
      const int d = k.kind == Tok::DIG ? k.v : k.ar[0] - '0';
      if (k.kind == Tok::ARABIC) {
        arabic = true;
        c.han_only = false;
      }
      const bool has_place = p_ + 1 < e_ && t_[p_ + 1].kind == Tok::PLACE;
      if (has_place) {
        const int q = t_[p_ + 1].v;
        if (q >= last_power || d == 0) return std::nullopt;
        if (k.liang && q == 1) return std::nullopt;  // 两十 is not said
        if (terms > 0) {
          const bool skipped = last_power - 1 > q;
          if (skipped != pending_zero) return std::nullopt;
        }
        value += static_cast<unsigned>(d) * (q == 1 ? 10u : q == 2 ? 100u : 1000u);
        last_power = q;
        last_place = q;
        pending_zero = false;
        ++terms;
        p_ += 2;
        continue;
      }
      // A unit digit, or an elided one after 百/千.
      if (terms == 0) {
        if (k.liang) {
          // 两 alone stands for a whole section only before 万/亿 (两万, 两亿).
          if (!(p_ + 1 < e_ && t_[p_ + 1].kind == Tok::BIG)) return std::nullopt;
        }
        value = static_cast<unsigned>(d);
        ++terms;
        ++p_;
        last_power = 0;
        break;
      }
      if (k.liang || d == 0) return std::nullopt;
      const bool skipped = last_power - 1 > 0;
      if (skipped && !pending_zero) {
        // 三百五 = 350: only as the very last token of the number.
        if (!(elide_ && p_ + 1 == e_ && last_place >= 2)) return std::nullopt;
        value += static_cast<unsigned>(d) * (last_place == 2 ? 10u : 100u);
      } else {
        if (skipped != pending_zero) return std::nullopt;
        value += static_cast<unsigned>(d);
      }
      pending_zero = false;
      ++terms;
      ++p_;
      last_power = 0;
      break;
    }
    if (pending_zero || terms == 0) return std::nullopt;
    return small(value);
  }

  const std::vector<Tok>& t_;
  std::size_t p_, e_;
  bool elide_;
};

// Han run -> tokens (simplified forms only).
std::vector<Tok> run_tokens(u32v t, std::size_t s, std::size_t e) {
  std::vector<Tok> toks;
  toks.reserve(e - s);
  for (std::size_t i = s; i < e; ++i) toks.push_back(*han_tok(t[i], false));
  return toks;
}

std::optional<Cardinal> cardinal_of(u32v t, std::size_t s, std::size_t e, bool elide) {
  if (s >= e) return std::nullopt;
  auto toks = run_tokens(t, s, e);
  return Grammar(toks, 0, toks.size(), elide).cardinal();
}

// A small value 0..limit written as a lone digit (两 and 零 included) or as a cardinal.
std::optional<unsigned> small_value(u32v t, std::size_t s, std::size_t e, unsigned limit,
                                    bool liang_ok) {
  if (e - s == 1) {
    if (t[s] == U'十') return 10 <= limit ? std::optional<unsigned>(10) : std::nullopt;
    if (t[s] == U'两') return liang_ok && 2 <= limit ? std::optional<unsigned>(2) : std::nullopt;
    const int d = plain_digit(t[s]);
    if (t[s] == U'幺' || d < 0 || static_cast<unsigned>(d) > limit) return std::nullopt;
    return static_cast<unsigned>(d);
  }
  if (e - s > 3) return std::nullopt;
  auto c = cardinal_of(t, s, e, false);
  if (!c || c->value.size() > 3) return std::nullopt;
  const unsigned v = static_cast<unsigned>(std::stoul(c->value));
  if (v > limit) return std::nullopt;
  return v;
}

std::size_t run_end(u32v t, std::size_t s) {
  while (s < t.size() && is_run_char(t[s])) ++s;
  return s;
}

void append_ascii(u32& out, const std::string& s) {
  for (char ch : s) out.push_back(static_cast<char32_t>(static_cast<unsigned char>(ch)));
}

// ---------------------------------------------------------------------------------------------
// Word tables of the rewrites.

// A run right after one of these is never written: ordinals, approximations, weekdays,
// lunar days.
constexpr u32v kBlockBefore = U"第几数初周期拜";
// A run opening with 一 right after one of these: the 一 belongs to the word before.
constexpr u32v kBlockBeforeYi = U"统唯惟同单专划归合逐均独择任不之其如万";

// Words that open with 一; a run ending in 一 before their second character gives its 一 up.
constexpr auto kYiWords = std::to_array<u32v>({
    U"一直", U"一定", U"一起", U"一样", U"一下", U"一些", U"一般", U"一切", U"一点",
    U"一共", U"一边", U"一同", U"一旦", U"一向", U"一再", U"一致", U"一律", U"一概",
    U"一会", U"一块", U"一道", U"一齐", U"一口", U"一心", U"一时", U"一番", U"一阵",
    U"一度", U"一面", U"一方"});

// Set phrases whose numerals are not amounts.
constexpr auto kIdioms = std::to_array<u32v>({
    U"三十而立", U"四十不惑", U"五十而知天命", U"五十知天命", U"六十而耳顺",
    U"七十古来稀", U"三十六计", U"七十二变", U"十八般", U"十八罗汉", U"十八层地狱",
    U"二十四孝", U"三十六行", U"七十二行", U"三百六十行", U"一百零八将", U"十万火急",
    U"十万八千里", U"十万个为什么", U"一千零一夜", U"二百五", U"五十步笑百步", U"十二分",
    U"一百二十分", U"十二万分", U"八百里加急", U"九九八十一", U"八十一难", U"弱水三千",
    U"白发三千丈", U"三千尺", U"三千烦恼丝", U"八千里路", U"一百个放心", U"一千个读者",
    U"十二生肖", U"二十四节气", U"三十年河东", U"三十年河西", U"百分之百", U"一百一十个放心"});

// Measure and unit words that make a number from 10 to 99 an amount.
constexpr auto kMeasures = std::to_array<u32v>({
    U"个", U"位", U"名", U"人", U"口", U"只", U"条", U"头", U"匹", U"张", U"把", U"本",
    U"册", U"件", U"套", U"台", U"辆", U"架", U"艘", U"部", U"支", U"枝", U"根", U"颗",
    U"粒", U"块", U"片", U"元", U"角", U"毛", U"分", U"厘", U"毫", U"斤", U"克", U"吨",
    U"升", U"米", U"尺", U"寸", U"里", U"亩", U"度", U"岁", U"年", U"天", U"日", U"号",
    U"周", U"次", U"回", U"遍", U"趟", U"场", U"届", U"集", U"章", U"节", U"页", U"篇",
    U"首", U"句", U"行", U"层", U"楼", U"间", U"栋", U"座", U"所", U"家", U"户", U"道",
    U"题", U"项", U"种", U"类", U"样", U"份", U"双", U"对", U"瓶", U"杯", U"碗", U"盘",
    U"箱", U"包", U"袋", U"盒", U"倍", U"秒", U"时", U"小时", U"公里", U"公斤", U"公分",
    U"平方", U"平米", U"立方", U"美元", U"欧元", U"英里", U"英尺", U"英寸", U"英镑",
    U"港元", U"港币", U"世纪", U"摄氏度", U"分钟", U"星期", U"个月", U"批", U"款", U"笔",
    U"圈", U"步", U"轮", U"关", U"级", U"码", U"帧", U"枚", U"票", U"幅", U"朵", U"棵",
    U"株", U"束", U"顿", U"餐", U"扇", U"堂", U"课", U"尾", U"串", U"滴", U"桶", U"壶"});

// Units after which a decimal is an amount (the bare 分 is left out: 三点五分 may be 3:05).
constexpr auto kDecimalUnits = std::to_array<u32v>({
    U"个", U"公里", U"千米", U"米", U"厘米", U"毫米", U"公斤", U"千克", U"克", U"斤",
    U"吨", U"升", U"毫升", U"倍", U"元", U"块", U"美元", U"欧元", U"英镑", U"度", U"摄氏度",
    U"级", U"折", U"秒", U"分钟", U"小时", U"天", U"周", U"年", U"岁", U"寸", U"英寸", U"尺",
    U"亩", U"平方", U"平米", U"立方", U"公顷", U"兆", U"码", U"英里", U"磅", U"盎司",
    U"分贝", U"赫兹", U"瓦", U"伏", U"安", U"帕", U"卡", U"千卡", U"毫克", U"微米",
    U"纳米", U"光年", U"海里", U"节", U"马力", U"星", U"成"});

constexpr auto kDayparts = std::to_array<u32v>({
    U"凌晨", U"早上", U"早晨", U"清晨", U"上午", U"中午", U"下午", U"傍晚", U"晚上",
    U"夜里", U"夜间", U"半夜", U"午夜", U"深夜", U"今早", U"明早", U"今晚", U"明晚",
    U"昨晚", U"当晚", U"每晚", U"晚间", U"早间", U"午后", U"夜晚"});

// After a bare hour that follows a daypart ("下午三点"), what may come next.
constexpr u32v kAfterBareHour =
    U"前后左以之的开出到见起去来回在准吃睡上下多我你他她们咱要会有和跟再就才还过集结正能可得该让请钟整半";

// 半 after "H点" that opens another word.
constexpr u32v kNotHalfHour = U"天年月个小价场路截岛边径点夜斤数身导圆山壁空拉推信熟生成决百打晌辈途封票饱醉新旧钟日载张份";

// Does a unit stand at i: a unit sign, an ASCII letter (a Latin unit: kg, GB) or a word of
// `words`?
template <std::size_t N>
bool unit_at(u32v t, std::size_t i, const std::array<u32v, N>& words) {
  if (i >= t.size()) return false;
  const char32_t c = t[i];
  if (is_ascii_letter(c) || in(c, U"%‰°℃")) return true;
  return starts_with_any(t, i, words);
}

bool measure_at(u32v t, std::size_t i) { return unit_at(t, i, kMeasures); }
bool decimal_unit_at(u32v t, std::size_t i) { return unit_at(t, i, kDecimalUnits); }

bool daypart_before(u32v t, std::size_t s) {
  for (u32v w : kDayparts)
    if (ends_with_at(t, s, w)) return true;
  return false;
}

// Does a set phrase cover t[s, e)?
bool in_idiom(u32v t, std::size_t s, std::size_t e) {
  for (u32v w : kIdioms) {
    if (w.size() < e - s) continue;
    for (std::size_t k = 0; k + (e - s) <= w.size(); ++k) {
      if (w[k] != t[s] || k > s) continue;
      const std::size_t start = s - k;
      if (starts_with(t, start, w)) return true;
    }
  }
  return false;
}

bool yi_word_at(u32v t, std::size_t i) { return starts_with_any(t, i, kYiWords); }

// Guards on the character before a run, shared by write_digits and spell_digits.
bool blocked_before(u32v t, std::size_t s) {
  if (s == 0) return false;
  const char32_t p = t[s - 1];
  if (in(p, kBlockBefore)) return true;
  if (is_ascii_digit(p) || p == U'.' || nd_value(p) >= 0) return true;
  if (t[s] == U'一' && in(p, kBlockBeforeYi)) return true;
  return false;
}

bool lunar_before(u32v t, std::size_t s) {
  return ends_with_at(t, s, U"农历") || ends_with_at(t, s, U"阴历");
}

// out ends with a written number followed by `unit` ("2024年", "3月").
bool out_ends_with_written(const u32& out, char32_t unit) {
  return out.size() >= 2 && out.back() == unit && is_ascii_digit(out[out.size() - 2]);
}

// The written form of a cardinal run t[s, e): a trailing 万/亿 (or 万亿) stays, 万 after 亿
// becomes a decimal of 亿, an elided digit after 万/亿 a decimal of that unit.
void append_cardinal(u32& out, const Cardinal& c, u32v t, std::size_t s, std::size_t e) {
  std::size_t power = 0;
  u32v unit;
  if (c.ends_big == 12) {
    power = 12, unit = U"万亿";
  } else if (c.ends_big == 8 || c.elided_big == 8) {
    power = 8, unit = U"亿";
  } else if (c.ends_big == 4) {
    const bool has_yi = t.substr(s, e - s).find(U'亿') != u32v::npos;
    power = has_yi ? 8 : 4, unit = has_yi ? U"亿" : U"万";
  } else if (c.elided_big == 4) {
    power = 4, unit = U"万";
  }
  append_ascii(out, power ? div_pow10(c.value, power) : c.value);
  out += unit;
}

// ---------------------------------------------------------------------------------------------
// write_digits

class DigitWriter {
 public:
  explicit DigitWriter(u32v t) : t_(t) { out_.reserve(t.size() + 8); }

  u32 run() {
    const std::size_t n = t_.size();
    std::size_t i = 0;
    while (i < n) {
      if ((starts_with(t_, i, U"百分之") || starts_with(t_, i, U"千分之")) && percent(i)) continue;
      if (is_run_char(t_[i])) {
        i = number_run(i);
        continue;
      }
      out_.push_back(t_[i++]);
    }
    return std::move(out_);
  }

 private:
  // A decimal A点B starting at s, where the run [s, e) is A. Returns the end of B (and of its
  // big units), the text to write, or 0 when it is no decimal.
  struct Dec {
    std::size_t end = 0;
    u32 written;
  };
  std::optional<Dec> decimal(std::size_t s, std::size_t e, bool need_unit_check) const {
    const std::size_t n = t_.size();
    if (e >= n || t_[e] != U'点' || e + 1 >= n || !is_run_char(t_[e + 1])) return std::nullopt;
    const std::size_t fe = run_end(t_, e + 1);
    std::size_t digits_end = e + 1;
    while (digits_end < fe && plain_digit(t_[digits_end]) >= 0 && t_[digits_end] != U'幺')
      ++digits_end;
    if (digits_end == e + 1) return std::nullopt;
    const u32v units = t_.substr(digits_end, fe - digits_end);
    if (!(units.empty() || units == U"万" || units == U"亿" || units == U"万亿")) return std::nullopt;
    // The whole part.
    std::string whole;
    if (e - s == 1 && (t_[s] == U'两' || (plain_digit(t_[s]) >= 0 && t_[s] != U'幺'))) {
      whole = small(t_[s] == U'两' ? 2u : static_cast<unsigned>(plain_digit(t_[s])));
    } else {
      auto c = cardinal_of(t_, s, e, false);
      if (!c || c->ends_big) return std::nullopt;
      whole = c->value;
    }
    const std::size_t nfrac = digits_end - (e + 1);
    if (need_unit_check && units.empty() && !decimal_unit_at(t_, fe)) {
      if (nfrac < 2 || (nfrac == 2 && plain_digit(t_[e + 1]) == 0)) return std::nullopt;
      if (fe < n && t_[fe] == U'点') return std::nullopt;
    }
    Dec d;
    d.end = fe;
    append_ascii(d.written, whole);
    d.written.push_back(U'.');
    for (std::size_t k = e + 1; k < digits_end; ++k)
      d.written.push_back(static_cast<char32_t>(U'0' + plain_digit(t_[k])));
    d.written += units;
    return d;
  }

  // 百分之X / 千分之X at i. Appends and advances on success.
  bool percent(std::size_t& i) {
    const std::size_t s = i + 3, n = t_.size();
    if (s >= n || !is_run_char(t_[s])) return false;
    if (in_idiom(t_, i, s + 1)) return false;  // 百分之百
    const std::size_t e = run_end(t_, s);
    const char32_t sign = t_[i] == U'百' ? U'%' : U'‰';
    u32 written;
    std::size_t end = e;
    if (auto d = decimal(s, e, false)) {
      if (d->written.back() == U'万' || d->written.back() == U'亿') return false;
      written = d->written;
      end = d->end;
    } else if (e - s == 1 && t_[s] == U'百') {
      written = U"100";
    } else if (e - s == 1) {
      const int d1 = plain_digit(t_[s]);
      if (d1 < 0 || t_[s] == U'幺') return false;
      written.push_back(static_cast<char32_t>(U'0' + d1));
    } else {
      auto c = cardinal_of(t_, s, e, false);
      if (!c || c->ends_big || c->elided_big) return false;
      append_ascii(written, c->value);
    }
    if (end < n && in(t_[end], U"几多来点")) return false;
    out_ += written;
    out_.push_back(sign);
    i = end;
    return true;
  }

  // A run at s; appends it (written or as it was) and returns where scanning goes on.
  std::size_t number_run(std::size_t s) {
    const std::size_t n = t_.size();
    const std::size_t e = run_end(t_, s);
    auto raw = [&]() {
      out_.append(t_.substr(s, e - s));
      return e;
    };
    const char32_t next = e < n ? t_[e] : 0;
    // A lone numeral is written only as an hour, a month or a day.
    if (e - s == 1 && !in(next, U"点月日号")) return raw();
    if (blocked_before(t_, s) || in_idiom(t_, s, e)) return raw();

    // Years read digit by digit: 二零二四年.
    if (next == U'年' && e - s == 4 && (t_[s] == U'一' || t_[s] == U'二')) {
      bool plain = true;
      for (std::size_t k = s; k < e; ++k)
        plain = plain && plain_digit(t_[k]) >= 0 && t_[k] != U'幺';
      if (plain) {
        for (std::size_t k = s; k < e; ++k)
          out_.push_back(static_cast<char32_t>(U'0' + plain_digit(t_[k])));
        return e;
      }
    }
    if (next == U'点') {
      if (auto d = decimal(s, e, true)) {
        out_ += d->written;
        return d->end;
      }
      if (auto end = clock(s, e)) return *end;
      return raw();
    }
    if (next == U'月') {
      if (auto v = small_value(t_, s, e, 12, false); v && *v >= 1 && month_context(s, e)) {
        append_ascii(out_, small(*v));
        return e;
      }
    }
    if ((next == U'日' || next == U'号') && out_ends_with_written(out_, U'月')) {
      if (auto v = small_value(t_, s, e, 31, false); v && *v >= 1) {
        append_ascii(out_, small(*v));
        return e;
      }
    }
    return cardinal(s, e);
  }

  bool month_context(std::size_t s, std::size_t e) const {
    if (lunar_before(t_, s)) return false;
    if (out_ends_with_written(out_, U'年')) return true;
    const std::size_t a = e + 1, n = t_.size();
    if (starts_with(t_, a, U"份") || starts_with(t_, a, U"初") || starts_with(t_, a, U"底") ||
        starts_with(t_, a, U"末") || starts_with(t_, a, U"中旬") || starts_with(t_, a, U"上旬") ||
        starts_with(t_, a, U"下旬"))
      return true;
    if (a < n && is_run_char(t_[a])) {
      const std::size_t de = run_end(t_, a);
      if (de < n && (t_[de] == U'日' || t_[de] == U'号')) {
        auto v = small_value(t_, a, de, 31, false);
        return v && *v >= 1;
      }
    }
    return false;
  }

  // H点… at s (run [s, e) is the hour, t[e] is 点). Appends and returns the end, or nullopt.
  std::optional<std::size_t> clock(std::size_t s, std::size_t e) {
    const std::size_t n = t_.size();
    if (lunar_before(t_, s)) return std::nullopt;
    auto hour = small_value(t_, s, e, 24, true);
    if (!hour) return std::nullopt;
    const bool daypart = daypart_before(t_, s);
    const std::size_t a = e + 1;
    auto write_hour = [&]() {
      append_ascii(out_, small(*hour));
      out_.push_back(U'点');
    };
    if (a < n && is_run_char(t_[a])) {
      const std::size_t me = run_end(t_, a);
      std::string minutes;
      const bool minute_mark = me < n && t_[me] == U'分';
      if (me - a == 2 && plain_digit(t_[a]) == 0 && t_[a + 1] != U'幺' &&
          plain_digit(t_[a + 1]) > 0 && (daypart || minute_mark)) {
        // 三点零五 alone may be 3.05: 零X minutes need 分 or a daypart.
        minutes = "0" + small(static_cast<unsigned>(plain_digit(t_[a + 1])));
      } else if (u32v(t_.substr(a, me - a)).find(U'十') != u32v::npos) {
        auto v = small_value(t_, a, me, 59, false);
        if (!v || *v < 10) return std::nullopt;
        minutes = small(*v);
      } else if (daypart && me - a == 1 && minute_mark) {
        auto v = small_value(t_, a, me, 9, false);
        if (!v || *v == 0) return std::nullopt;
        minutes = small(*v);
      } else {
        return std::nullopt;
      }
      if (me < n && (t_[me] == U'点' || in(t_[me], U"几多"))) return std::nullopt;
      write_hour();
      append_ascii(out_, minutes);
      return me;
    }
    const char32_t c = a < n ? t_[a] : 0;
    if (c == U'半') {
      if (a + 1 < n && t_[a + 1] == U'点') return std::nullopt;  // 一点半点: a little
      write_hour();
      return a;
    }
    if (c == U'钟' || c == U'整') {
      write_hour();
      return a;
    }
    if (!daypart) return std::nullopt;
    if (a < n && text::is_han(c) && !in(c, kAfterBareHour)) return std::nullopt;
    write_hour();
    return a;
  }

  std::size_t cardinal(std::size_t s, std::size_t e) {
    const std::size_t n = t_.size();
    std::size_t r = e;
    // 一百一直: the last 一 opens the next word.
    if (e - s >= 3 && t_[e - 1] == U'一' && e < n && yi_word_at(t_, e - 1)) r = e - 1;
    auto raw = [&]() {
      out_.append(t_.substr(s, e - s));
      return e;
    };
    if (r - s < 2) return raw();
    if (t_[s] == U'一' && s > 0 && in(t_[s - 1], kBlockBeforeYi)) return raw();
    const char32_t next = r < n ? t_[r] : 0;
    if (next == U'几' || next == U'点' || starts_with(t_, r, U"分之")) return raw();
    auto c = cardinal_of(t_, s, r, r == e);
    if (!c || less(c->value, "10")) return raw();
    bool big = false;
    for (std::size_t k = s; k < r; ++k) big = big || in(t_[k], U"百千万亿");
    if (!big) {
      const bool ok = r == e && (measure_at(t_, r) ||
                                 ((next == U'多' || next == U'余') && measure_at(t_, r + 1)));
      if (!ok) return raw();
    }
    append_cardinal(out_, *c, t_, s, r);
    out_.append(t_.substr(r, e - r));
    return e;
  }

  u32v t_;
  u32 out_;
};

bool has_run_char(u32v t) {
  for (char32_t c : t)
    if (is_run_char(c)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// spell_digits

bool counting_run(u32v t, std::size_t s, std::size_t e) {
  // 一二三四, 五四三二一: each digit one more (or one less) than the one before.
  int step = plain_digit(t[s + 1]) - plain_digit(t[s]);
  if (step != 1 && step != -1) return false;
  for (std::size_t k = s + 1; k < e; ++k)
    if (plain_digit(t[k]) - plain_digit(t[k - 1]) != step || t[k] == U'幺' || t[k - 1] == U'幺')
      return false;
  return true;
}

bool reduplication(u32v t, std::size_t s, std::size_t e) {  // AABB: 七七八八
  return e - s == 4 && t[s] == t[s + 1] && t[s + 2] == t[s + 3] && t[s] != t[s + 2];
}

// ---------------------------------------------------------------------------------------------
// Arabic digits of the later rewrites.

bool any_digit(char32_t c) { return nd_value(c) >= 0; }

}  // namespace

// =============================================================================================

std::string Number::to_string() const {
  std::string s = digits;
  if (scale > 0) {
    if (s.size() <= scale) s.insert(0, scale + 1 - s.size(), '0');
    s.insert(s.size() - scale, 1, '.');
  }
  return negative ? "-" + s : s;
}

std::u32string write_digits(std::u32string_view text) {
  if (!has_run_char(text)) return u32(text);
  return DigitWriter(text).run();
}

std::u32string spell_digits(std::u32string_view t) {
  if (!has_run_char(t)) return u32(t);
  u32 out;
  out.reserve(t.size());
  const std::size_t n = t.size();
  std::size_t i = 0;
  while (i < n) {
    if (!is_run_char(t[i])) {
      out.push_back(t[i++]);
      continue;
    }
    const std::size_t s = i, e = run_end(t, s);
    i = e;
    bool plain = true, marked = false;
    for (std::size_t k = s; k < e; ++k) {
      plain = plain && plain_digit(t[k]) >= 0;
      marked = marked || t[k] == U'零' || t[k] == U'〇' || t[k] == U'幺';
    }
    const std::size_t len = e - s;
    bool write = plain && (len >= 4 || (marked && len >= 3));
    if (write) {
      if (s > 0 && (in(t[s - 1], kBlockBefore) || t[s - 1] == U'点' ||
                    (t[s] == U'一' && in(t[s - 1], kBlockBeforeYi))))
        write = false;
      else if (e < n && t[e] == U'点')
        write = false;
      else if (reduplication(t, s, e) || counting_run(t, s, e))
        write = false;
    }
    if (!write) {
      out.append(t.substr(s, len));
      continue;
    }
    for (std::size_t k = s; k < e; ++k)
      out.push_back(static_cast<char32_t>(U'0' + plain_digit(t[k])));
  }
  return out;
}

std::u32string group_mobile(std::u32string_view t) {
  const std::size_t n = t.size();
  // An 11-digit mobile number t[s, e) that stands on its own (not in an address or a path).
  auto mobile = [&](std::size_t s, std::size_t e) {
    if (e - s != 11 || t[s] != U'1' || t[s + 1] < U'3' || t[s + 1] > U'9') return false;
    for (std::size_t k = s; k < e; ++k)
      if (!is_ascii_digit(t[k])) return false;
    if (s > 0) {
      const char32_t p = t[s - 1];
      if (is_ascii_letter(p) || in(p, U"@./\\_-=&?#%+~`")) return false;
    }
    if (e < n) {
      const char32_t c = t[e];
      if (is_ascii_letter(c) || in(c, U"@/\\_-=&#%~`")) return false;
      if ((c == U'.' || c == U':') && e + 1 < n &&
          (is_ascii_letter(t[e + 1]) || any_digit(t[e + 1])))
        return false;
    }
    return true;
  };
  u32 out;
  std::size_t copied = 0, i = 0;
  while (i < n) {
    if (!any_digit(t[i])) {
      ++i;
      continue;
    }
    const std::size_t s = i;
    while (i < n && any_digit(t[i])) ++i;
    if (!mobile(s, i)) continue;
    if (out.empty()) out.reserve(n + 8);
    out.append(t.substr(copied, s - copied));
    out.append(t.substr(s, 3));
    out.push_back(U' ');
    out.append(t.substr(s + 3, 4));
    out.push_back(U' ');
    out.append(t.substr(s + 7, 4));
    copied = i;
  }
  if (copied == 0) return u32(t);
  out.append(t.substr(copied));
  return out;
}

std::u32string half_hour(std::u32string_view t) {
  const std::size_t n = t.size();
  u32 out;
  std::size_t i = 0;
  while (i < n) {
    if (!is_ascii_digit(t[i])) {
      out.push_back(t[i++]);
      continue;
    }
    const std::size_t s = i;
    while (i < n && any_digit(t[i])) ++i;
    const std::size_t e = i;
    bool ok = e - s <= 2 && e + 1 < n && t[e] == U'点' && t[e + 1] == U'半';
    unsigned hour = 0;
    for (std::size_t k = s; ok && k < e; ++k) {
      ok = is_ascii_digit(t[k]);
      hour = hour * 10 + static_cast<unsigned>(t[k] - U'0');
    }
    ok = ok && hour <= 24;
    if (ok && s > 0) {
      const char32_t p = t[s - 1];
      ok = !(is_ascii_letter(p) || in(p, U".:/-"));
    }
    if (ok && e + 2 < n) ok = !in(t[e + 2], kNotHalfHour);
    out.append(t.substr(s, e - s));
    if (ok) {
      out += U":30";
      i = e + 2;
    }
  }
  return out;
}

// =============================================================================================
// parse

namespace {

// Tokens of a whole number text; nullopt for a character that no number holds.
std::optional<std::vector<Tok>> tokens_of(u32v t) {
  std::vector<Tok> toks;
  std::size_t i = 0;
  const std::size_t n = t.size();
  while (i < n) {
    const char32_t c = t[i];
    if (auto h = han_tok(c, true)) {
      toks.push_back(*h);
      ++i;
      continue;
    }
    if (nd_value(c) >= 0) {
      Tok k(Tok::ARABIC);
      std::string d;
      while (i < n && nd_value(t[i]) >= 0) d.push_back(static_cast<char>('0' + nd_value(t[i++])));
      k.len = d.size();
      k.raw = d;
      k.ar = trim_zeros(d);
      if (i + 1 < n && t[i] == U'.' && nd_value(t[i + 1]) >= 0) {
        ++i;
        k.point = true;
        while (i < n && nd_value(t[i]) >= 0) k.frac.push_back(static_cast<char>('0' + nd_value(t[i++])));
      }
      toks.push_back(std::move(k));
      continue;
    }
    if (c == U'点' || c == U'點') {
      toks.push_back(Tok(Tok::POINT));
      ++i;
      continue;
    }
    return std::nullopt;
  }
  return toks;
}

Number make(std::string digits, std::size_t scale) {
  Number r;
  r.digits = trim_zeros(std::move(digits));
  r.scale = scale;
  return r;
}

// mantissa × 10^-scale × 10^k, exact; a whole result gets scale 0.
Number scaled(const std::string& mantissa, std::size_t scale, int k) {
  const std::size_t uk = static_cast<std::size_t>(k);
  if (k == 0) {  // no unit: the decimal keeps the places it was written with
    Number r = make(mantissa, scale);
    if (r.digits == "0") r.scale = scale;
    return r;
  }
  if (uk >= scale) return make(shift(trim_zeros(mantissa), uk - scale), 0);
  Number r = make(mantissa, scale - uk);
  // Drop fraction zeros that the unit made (1.50万 -> 15000, 1.23456万 -> 12345.6).
  while (r.scale > 0 && r.digits.size() > 1 && r.digits.back() == '0') {
    r.digits.pop_back();
    --r.scale;
  }
  if (r.digits == "0") r.scale = 0;
  return r;
}

// Trailing big units: 万 -> 4, 亿 -> 8, 万亿 -> 12; -1 for anything else.
int unit_power(const std::vector<Tok>& toks, std::size_t b) {
  const std::size_t m = toks.size() - b;
  if (m == 0) return 0;
  if (m == 1 && toks[b].kind == Tok::BIG) return toks[b].v;
  if (m == 2 && toks[b].kind == Tok::BIG && toks[b].v == 4 && toks[b + 1].kind == Tok::BIG &&
      toks[b + 1].v == 8)
    return 12;
  return -1;
}

bool plain_digit_tok(const Tok& k) {
  return k.kind == Tok::ZERO || (k.kind == Tok::DIG && !k.liang);
}
int tok_digit(const Tok& k) { return k.kind == Tok::ZERO ? 0 : k.v; }

std::optional<Number> parse_unsigned(u32v t) {
  auto maybe = tokens_of(t);
  if (!maybe || maybe->empty()) return std::nullopt;
  const std::vector<Tok>& toks = *maybe;
  const std::size_t m = toks.size();

  // A lone digit character: 两 -> 2, 零 -> 0, 幺 -> 1.
  if (m == 1 && (toks[0].kind == Tok::DIG || toks[0].kind == Tok::ZERO))
    return make(small(static_cast<unsigned>(tok_digit(toks[0]))), 0);

  // Digits read one by one: 二零二四.
  if (m >= 2 && std::all_of(toks.begin(), toks.end(), plain_digit_tok)) {
    std::string d;
    for (const Tok& k : toks) d.push_back(static_cast<char>('0' + tok_digit(k)));
    return make(d, 0);
  }

  // Arabic digits, with a fraction and big units: 12, 3.50, 1.5亿.
  if (toks[0].kind == Tok::ARABIC) {
    const int u = unit_power(toks, 1);
    if (u >= 0) return scaled(toks[0].ar + toks[0].frac, toks[0].frac.size(), u);
    if (toks[0].point) return std::nullopt;
  }

  // A decimal with 点.
  std::size_t point = m;
  for (std::size_t k = 0; k < m; ++k)
    if (toks[k].kind == Tok::POINT) {
      if (point != m) return std::nullopt;
      point = k;
    }
  if (point != m) {
    if (point == 0 || point + 1 >= m) return std::nullopt;
    std::string whole;
    if (point == 1 && (toks[0].kind == Tok::ZERO || (toks[0].kind == Tok::DIG && !toks[0].yao))) {
      whole = small(static_cast<unsigned>(tok_digit(toks[0])));
    } else if (point == 1 && toks[0].kind == Tok::ARABIC && !toks[0].point) {
      whole = toks[0].ar;
    } else {
      auto c = Grammar(toks, 0, point, false).cardinal();
      if (!c || c->ends_big || c->elided_big) return std::nullopt;
      whole = c->value;
    }
    std::string frac;
    std::size_t k = point + 1;
    if (toks[k].kind == Tok::ARABIC && !toks[k].point) {
      frac = toks[k].raw;  // fraction digits as written: leading zeros count
      ++k;
    } else {
      while (k < m && plain_digit_tok(toks[k])) frac.push_back(static_cast<char>('0' + tok_digit(toks[k++])));
    }
    if (frac.empty()) return std::nullopt;
    const int u = unit_power(toks, k);
    if (u < 0) return std::nullopt;
    return scaled(whole + frac, frac.size(), u);
  }

  // A cardinal, possibly with Arabic sections: 三百五十, 3万5千, 2亿3000万.
  for (const Tok& k : toks)
    if (k.yao || (k.kind == Tok::ARABIC && k.point)) return std::nullopt;
  auto c = Grammar(toks, 0, m, true).cardinal();
  if (!c) return std::nullopt;
  return make(c->value, 0);
}

}  // namespace

std::optional<Number> parse(std::u32string_view text) {
  u32v t = text::strip(text);
  bool negative = false;
  if (!t.empty() && (t[0] == U'负' || t[0] == U'-')) {
    negative = true;
    t.remove_prefix(1);
  }
  auto r = parse_unsigned(t);
  if (!r) return std::nullopt;
  r->negative = negative && r->digits != "0";
  return r;
}

}  // namespace vx::numbers
