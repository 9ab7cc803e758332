// Chinese numbers in dictated text: four small, conservative rewrites and an exact reader.
//
// The rewrites turn spoken numbers into the digits that written Chinese uses for them, and
// nothing else. They run in this order on one text, each on the previous one's result:
// write_digits, spell_digits, group_mobile, half_hour. Each returns its input unchanged when
// none of its rules applies (a text without numbers always comes back as it was). None of them
// fails on any text, the empty text included; the same input always gives the same output.
//
// Numeral characters (the rewrites read only these simplified forms):
//   digits 零 〇 一 二 三 四 五 六 七 八 九, 两 (2, only right before 百 千 万 亿 or alone),
//   幺 (1, only in digit-by-digit readings); places 十 百 千; big units 万 亿.
// A "run" is a maximal stretch of numeral characters. A run is read as a whole or not at
// all: 二三十, 七八十, 十一二, 两三百 (estimates) and 千万, 万一 (a run that opens with a
// place) are not numbers and stay as they are.
//
// Cardinal grammar (strict): sections below 万 written with their places in falling order
// (一千二百三十四; 十五 and 一十五; 一千零五, 一百零五, 一千零五十 — one 零 for skipped places,
// no 零 without a skip), then 万 and 亿 groups (三万五千, 一万零五百, 三亿五千万, 三万亿; a
// group after 万/亿 below a tenth of the unit needs 零). The last digit after a place may be
// elided: 三百五 = 350, 两千五 = 2500, 三万五 = 35000, 一亿五 = 150000000.
//
// write_digits(text) — amounts, percentages, dates and clock times, keeping every unit word
//   as spoken:
//   1. Percent: 百分之X → X%, 千分之X → X‰ (X a cardinal or a decimal):
//      百分之三十 → 30%, 百分之三点五 → 3.5%, 百分之一百 → 100%. 百分之百 (an idiom) stays;
//      so do 百分之几 and 百分之三十几 / 多.
//   2. Decimals: A点B where A is a cardinal (or 零/两) and B digits read one by one, followed by
//      a unit (公里 米 公斤 倍 元 个 度 级 折 万 亿 %, an ASCII letter, …; not the bare 分,
//      which would read as a clock minute): 三点五公里 → 3.5公里, 三点五亿 → 3.5亿. Without a
//      unit only when B has two digits or more and does not read as a clock minute
//      (零X): 三点一四一五 → 3.1415; 三点五, 三点零五 stay.
//   3. Clock times, hour 0–24: H点 followed by minutes written with 十 (三点二十 → 3点20),
//      by 零X minutes with 分 (三点零五分 → 3点05分), or by 半, 钟, 整 (三点半 → 3点半,
//      十点钟 → 10点钟); after a daypart word (凌晨 早上 上午 中午 下午 傍晚 晚上 半夜 今晚 …)
//      also a bare hour, 零X minutes and single-digit minutes with 分: 下午三点 → 下午3点,
//      晚上八点零五 → 晚上8点05, 晚上八点五分 → 晚上8点5分. 三点零五 alone (perhaps 3.05),
//      一点半点 and 一点儿 are not times.
//   4. Dates: a year read digit by digit with four digits (first 一 or 二) before 年:
//      二零二四年 → 2024年; a month 1–12 before 月 only in a date (after a written year
//      "2024年", or followed by a day "X日/X号", or by 份 初 底 末 中旬 上旬 下旬):
//      三月五号 → 3月5号, 十二月份 → 12月份, while a bare 三月 stays; a day 1–31 before
//      日/号 right after a written month: 3月二十五日 → 3月25日. 农历/阴历 dates stay words.
//   5. Cardinals of two characters or more with a value of 10 or more. With 百, 千, 万 or 亿
//      in them they are always written (五百强 → 500强, 两千 → 2000); from 10 to 99 only
//      before a measure or unit word (个 人 块 元 岁 年 天 分钟 公里 世纪 …, also after 多/余,
//      an ASCII letter, %): 二十五岁 → 25岁, 二十多个 → 20多个, while 三十而立 and
//      十一长假 stay. A trailing 万/亿 is kept: 一千二百万 → 1200万, 十万 → 10万,
//      三亿五千万 → 3.5亿 (万 after 亿 becomes a decimal of 亿), 三万五 → 3.5万 (elided digit
//      after a big unit), 三万五千 → 35000, 三百五十块 → 350块.
//   Never written: single-character numbers outside rules 1–4 (一个人, 两个, 十分, 三心二意),
//   ordinals (第一, 第二十届), weekdays (星期一, 周三), lunar days (初一), approximations
//   (几十, 十几万, 三十几), fractions (三分之一, 二十分之一), words whose 一 belongs to the
//   word before (统一, 唯一, 万一, 之一) or after (一百一直 → 100一直), and set phrases
//   (三十六计, 十万火急, 一千零一夜, 二百五, 三百六十行, 十二分, 十八层地狱, …).
//
// spell_digits(text) — digits read one by one (phone numbers, codes, room numbers, years):
//   a run of plain digits (零 〇 一 … 九 幺; no place, no 两) of at least 3 when it holds
//   零, 〇 or 幺, else at least 4, becomes ASCII digits: 幺三八… → 138…, 三零二 → 302,
//   四七二九 → 4729. Kept: reduplications AABB (七七八八), runs counting up or down by one
//   (一二三四), runs right after 点 (a decimal fraction) or before 点, and runs after 第, 周,
//   星期 and the other guards of write_digits.
//
// group_mobile(text) — an 11-digit Chinese mobile number 1[3-9]xxxxxxxxx in ASCII digits,
//   not part of a longer digit run and not inside an address, path or identifier (no
//   letter, digit or any of @ . / \ _ - = & ? # % + ~ ` right before it; no letter, digit or
//   any of @ / \ _ - = & # % ~ ` right after it, nor "." or ":" followed by a letter or
//   digit) is grouped 3-4-4 with single spaces: 13812345678 → 138 1234 5678. The space is the
//   usual separator in written Chinese and survives the later punctuation and spacing steps.
//   Full-width and other non-ASCII digits are left as they are.
//
// half_hour(text) — an hour in ASCII digits (one or two, value 0–24, not after a digit, ".",
//   ":", "/", "-" or a letter) followed by 点半 becomes H:30: 下午3点半 → 下午3:30,
//   12点半 → 12:30. 点半 stays when 半 starts another word (3点半天, 1点半点, 半数, 半年…)
//   or is followed by 钟.
//
// parse(text) — the exact value of one number text, or nullopt when the text is not one
//   number. White space at both ends is ignored (as Python's int() does); a leading 负 or
//   "-" makes it negative. Accepted forms:
//   - a cardinal of the grammar above, also with capitals 壹 贰 叁 肆 伍 陆 柒 捌 玖 拾 佰 仟
//     and traditional 萬 億 兩: 三百五十 → 350, 两万 → 20000, 三万五 → 35000;
//   - a lone digit character: 两 → 2, 零 → 0, 幺 → 1;
//   - digits read one by one (two or more of 零 〇 一 … 九 幺): 二零二四 → 2024;
//   - decimal digits of any script (Unicode Nd, as int() accepts), optionally with "." and a
//     fraction: 350, １２ → 12, 3.50 → 3.50;
//   - a decimal with 点: 三点五 → 3.5, 十二点零五 → 12.05, 3点5 → 3.5;
//   - digits or a decimal as the coefficient of 十 百 千 万 亿 (and 万亿): 3万 → 30000,
//     1.5亿 → 150000000, 3万5千 → 35000, 2亿3000万 → 230000000.
//   Not numbers: 几十, 三分之一, 百分之三十, 第三, 半, 二三十, 三点 (nothing after 点).
//   The value is exact: `digits` holds |value| × 10^scale. An integer value has scale 0; a
//   decimal keeps the places it was written with (三点五零 → 3.50, scale 2) unless a unit
//   scales it to a whole number (1.5万 → 15000, scale 0).
//
// Thread-safety: every function is pure and reads only constant tables; all may run on any
// number of threads at once. Cost: linear in the length of the text (the rewrites scan once,
// with bounded look-around; parse does a constant number of big-number additions).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx::numbers {

std::u32string write_digits(std::u32string_view text);
std::u32string spell_digits(std::u32string_view text);
std::u32string group_mobile(std::u32string_view text);
std::u32string half_hour(std::u32string_view text);

// An exact number: (-1)^negative × digits × 10^-scale.
struct Number {
  bool negative = false;  // never true for zero
  std::string digits = "0";  // ASCII digits, no leading zeros ("0" for zero)
  std::size_t scale = 0;  // digits after the decimal point; 0 for an integer

  bool is_integer() const noexcept { return scale == 0; }
  // Python's text of the value as the binding returns it: str(int) for an integer, the plain
  // decimal text (as Decimal("…") is constructed) otherwise: "350", "-3.50", "0.05".
  std::string to_string() const;
  bool operator==(const Number&) const = default;
};

std::optional<Number> parse(std::u32string_view text);

}  // namespace vx::numbers
