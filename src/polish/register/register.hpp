// Register tests for a dictated chat message (the C++ face of voxtrel.polish.register): whether
// it belongs to a work conversation rather than a casual one, a stricter form of that test for
// messages that read like a model's formatting, and whether the message is a list.
//
// The answers are true or false and nothing else; the tests keep no state, log nothing and
// change nothing. Lengths count code points; lower-casing is the full Unicode mapping.
//
// Loading: the ordinal-mark and report-heading patterns are opened and compiled once (install,
// from texts the Python module opened through voxtrel.assets._voxtrel_s; or, for a C++-only
// caller, on the first call through the C++ twin of that opener). The item separator stays
// sealed and is opened anew each time chat_lists needs it. After loading every table is
// read-only: all functions are safe on any number of threads.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/named_patterns.hpp"
#include "core/regex.hpp"

namespace vx::reg {  // ("register" is a C++ keyword)

using u32 = std::u32string;
using u32v = std::u32string_view;

inline constexpr std::array<u32v, 70> WORK_WORDS = {
    U"项目", U"方案", U"客户", U"会议", U"开会", U"需求", U"上线", U"预算", U"进度", U"文档",
    U"数据", U"合同", U"汇报", U"周报", U"日报", U"排期", U"交付", U"版本", U"测试", U"产品",
    U"设计稿", U"报价", U"发票", U"对接", U"流程", U"审批", U"招聘", U"面试", U"同事", U"团队",
    U"部门", U"指标", U"复盘", U"迭代", U"运营", U"投放", U"甲方", U"乙方", U"供应商", U"落地",
    U"推进", U"负责人", U"截止", U"交稿", U"领导", U"业务", U"市场", U"销售", U"融资", U"投资人",
    U"合作", U"服务器", U"接口", U"用户", U"营销", U"商业", U"调研", U"对标", U"定价", U"推广",
    U"宣传", U"文案", U"开发", U"网站", U"PPT", U"PRD", U"KPI", U"OKR", U"deadline", U"demo",
};
inline constexpr std::array<u32v, 28> CASUAL_WORDS = {
    U"哈哈", U"嘿嘿", U"嘻嘻", U"吃饭", U"吃了吗", U"好吃", U"周末", U"电影", U"好玩", U"宝宝",
    U"老公", U"老婆", U"想你", U"睡觉", U"晚安", U"早安", U"逛街", U"旅游", U"好看", U"衣服",
    U"生日", U"礼物", U"么么", U"好累", U"回家", U"约饭", U"奶茶", U"追剧",
};
inline constexpr std::array<u32v, 18> WORK_TITLE_WORDS = {
    U"项目", U"团队", U"工作", U"公司", U"部门", U"产品", U"运营", U"客户", U"对接",
    U"合作", U"研发", U"设计", U"市场", U"销售", U"会议", U"交流群", U"工作群", U"事业部",
};
inline constexpr std::array<u32v, 4> ENUMERATION = {U"第一", U"首先", U"一是", U"一个是"};

inline constexpr std::size_t LONG_MESSAGE = 70;     // from this length a message is structured
inline constexpr std::size_t CONTEXT_MESSAGES = 6;  // the last visible messages that count
inline constexpr std::size_t AI_FORMAT_MIN = 100;   // formats_like_ai looks from this length
inline constexpr std::size_t BEFORE_CHARS = 200;    // the tail of the text before the cursor

// How many entries of `words` occur, lower-cased, inside `text` lower-cased: presence, not
// occurrences; no word boundaries (a word counts inside a longer one); an empty entry always
// counts; an entry listed twice counts twice. O(len(text) × len(words)).
std::size_t count(u32v text, std::span<const u32v> words);

// Whether `raw` belongs to a work conversation. `visible` are the messages shown in the chat
// window (only the last CONTEXT_MESSAGES count), `title` the window or chat title, `before` the
// text before the cursor (only its last BEFORE_CHARS count). The message's own words decide
// first (two more work than casual words, or one in a structured message: true; more casual:
// false); otherwise the context does, with the title's help.
bool is_work_chat(u32v raw, std::span<const u32v> visible = {}, u32v title = {},
                  u32v before = {});

// is_work_chat, asked only of a message of at least AI_FORMAT_MIN characters or one holding
// an enumeration marker; false for any other.
bool formats_like_ai(u32v raw, std::span<const u32v> visible = {}, u32v title = {},
                     u32v before = {});

// Opens the sealed item-separator pattern; called each time chat_lists needs it.
using SeparatorOpener = std::function<u32()>;

// Whether `raw` is a list: three or more different ordinal marks, or a report heading followed
// by enough items (three after a heading that a comma follows, four otherwise). The opener
// defaults to the C++ twin of voxtrel.assets._voxtrel_s; whatever it throws reaches the caller.
bool chat_lists(u32v raw);
bool chat_lists(u32v raw, const SeparatorOpener& open_separator);

// The patterns opened at load, in load order.
struct Tables {
  vx::re::Regex ordinals;     // _ORDINALS: three capturing groups, alternatives
  vx::re::Regex report_head;  // _REPORT_HEAD

  // Every compiled pattern, by name, in load order (a test hook).
  vx::re::PatternTable patterns() const {
    return {{"_ORDINALS", &ordinals}, {"_REPORT_HEAD", &report_head}};
  }
};

// Builds the tables from the opened load-time texts (ordinal marks, report heading) once per
// process; throws std::logic_error when they already exist (core/load_once.hpp: built by C++
// first, the texts handed in would go unused). A pattern that does not compile throws
// vx::re::error and installs nothing.
const Tables& install(const u32& ordinals, const u32& report_head);
// The tables, built through the C++ opener first if nothing installed them yet.
const Tables& tables();

}  // namespace vx::reg
