// keywatch's core: the command line checks and the hold state machine, driven by scripted
// events in the application's own key codes and flag bits.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "keymap.hpp"
#include "keywatch.hpp"

namespace vx::keywatch {
namespace {

// Passed to every Watcher as the main program's process id. Key events whose source is this id
// produce nothing, which the scenario about the parent's own keys checks with kd(..., kMain).
constexpr std::int64_t kMain = 4242;
// Flags words of single held keys: family flag plus side bit.
constexpr std::uint64_t kCmdR = kCommand | 0x10, kCmdL = kCommand | 0x08;
// Left Option appears in the scenarios as kOption | 0x20, so kOptR differs from it only in the
// side bit, and the watcher must tell the two apart.
constexpr std::uint64_t kShiftL = kShift | 0x02, kOptR = kOption | 0x40, kCtrlL = kControl | 0x01;
// Caps Lock's flag bit. With the hotkey held it must count as other input, and in a paste
// shortcut's flags it must keep the shortcut from matching.
constexpr std::uint64_t kCapsLockFlag = 0x10000;

class FakePlatform : public Platform {
 public:
  std::string sent;
  // Each send pops the next scripted result. Only kDelivered appends the code to sent, so a
  // dropped or broken send leaves no letter behind.
  std::deque<Sent> results;  // delivered when empty
  // Returned by hardware_flags. run copies a disabled event's flags here before handing the event
  // over, so the watcher's resync reads the state of that moment.
  std::uint64_t hw = 0;
  std::vector<std::string> lines;
  int enables = 0;
  Sent send(char code) override {
    Sent r = Sent::kDelivered;
    if (!results.empty()) {
      r = results.front();
      results.pop_front();
    }
    if (r == Sent::kDelivered) sent += code;
    return r;
  }
  void write_line(const std::string& line) override { lines.push_back(line); }
  void enable_tap() override { ++enables; }
  std::uint64_t hardware_flags() override { return hw; }
};

// Builds a flags-changed event for the key whose state changed, carrying the whole flags word
// after the change; for example, fc(61, 0) is right Option let go with nothing else held.
Event fc(std::int64_t key, std::uint64_t flags) { return {kFlagsChanged, key, flags, false, 0}; }
Event kd(std::int64_t key, std::uint64_t flags = 0, bool repeat = false, std::int64_t pid = 0) {
  return {kKeyDown, key, flags, repeat, pid};
}
// A mouse event with no key and no source, by default a left button press.
Event click(std::uint32_t type = kLeftMouseDown) { return {type, 0, 0, false, 0}; }
// The tap disabled; the flags stand for what the hardware holds at that moment.
Event disabled(std::uint64_t hardware) { return {kTapDisabledByTimeout, 0, hardware, false, 0}; }

// Parses the arguments, which must be valid, drives one Watcher through the events and returns
// every delivered code in order as a string such as "du". Each event must leave the watcher
// running, since on_event returns a status only when the watcher has to end.
std::string run(const std::vector<std::string>& args, const std::vector<Event>& events,
                FakePlatform& p) {
  ParsedArgs parsed = parse_args(args);
  EXPECT_TRUE(parsed.settings.has_value()) << parsed.error;
  Watcher w(p, *parsed.settings, kMain);
  for (const auto& e : events) {
    if (e.type == kTapDisabledByTimeout) p.hw = e.flags;
    EXPECT_FALSE(w.on_event(e).has_value());
  }
  return p.sent;
}

struct Scenario {
  const char* name;
  std::vector<std::string> args;
  std::vector<Event> events;
  std::string expected;
};

// Each expected string is the delivered codes in order. The scenario names tie them to events: d
// for a hotkey press, u for its release, k for other input during a hold, s for the chord, e for
// Esc and p for the paste shortcut.
TEST(KeywatchStateMachine, Scenarios) {
  // Hotkey 61 with no chord named. The argument table shows this yields chord 56, which is why the
  // Shift events with key 56 count as the chord.
  const std::vector<std::string> opt_r{"61", "/s"};
  const Scenario scenarios[] = {
      {"press and release", opt_r, {fc(61, kOptR), fc(61, 0)}, "du"},
      {"one k per hold", opt_r, {fc(61, kOptR), click(), kd(0, kOptR), click(kRightMouseDown), fc(61, 0)}, "dku"},
      {"other input outside a hold is nothing", opt_r, {kd(0), click(), fc(58, kOption | 0x20)}, ""},
      {"press with Command held is ignored, release silent, next press counts", opt_r,
       {fc(55, kCmdL), fc(61, kOptR | kCmdL), fc(61, kCmdL), fc(55, 0), fc(61, kOptR)}, "d"},
      {"chord held first then hotkey", opt_r, {fc(56, kShiftL), fc(61, kOptR | kShiftL)}, "ds"},
      {"chord during hold is s not k, release nothing", opt_r,
       {fc(61, kOptR), fc(56, kOptR | kShiftL), fc(56, kOptR), fc(56, kOptR | kShiftL), fc(61, kShiftL)},
       "dssu"},
      {"chord while idle is nothing", opt_r, {fc(56, kShiftL), fc(56, 0)}, ""},
      {"other modifier press is k, its release nothing", opt_r,
       {fc(61, kOptR), fc(59, kOptR | kCtrlL), fc(59, kOptR)}, "dk"},
      {"left Option is another key than right Option", opt_r,
       {fc(61, kOptR), fc(58, kOption | 0x60)}, "dk"},
      {"Caps Lock is other input", opt_r, {fc(61, kOptR), fc(57, kOptR | kCapsLockFlag)}, "dk"},
      {"left Command hotkey with right Command held too", {"55+none", "/s"},
       {fc(54, kCmdR), fc(55, kCommand | 0x18), fc(55, kCmdR)}, "du"},
      {"flags without side bits count as held", {"55+none", "/s"}, {fc(55, kCommand), fc(55, 0)}, "du"},
      {"Fn hotkey", {"63", "/s"}, {fc(63, kFn), fc(63, 0)}, "du"},
      {"Esc in a hold: k then e, repeat adds nothing", opt_r,
       {fc(61, kOptR), kd(53, kOptR), kd(53, kOptR, true)}, "dke"},
      {"repeated Esc still reports a k that is due", opt_r, {fc(61, kOptR), kd(53, kOptR, true)}, "dk"},
      {"Esc when idle", opt_r, {kd(53)}, "e"},
      {"the parent's own keys are not seen", opt_r,
       {fc(61, kOptR), kd(0, kOptR, false, kMain), kd(53, 0, false, kMain), click()}, "dk"},
      {"paste with exactly Command and Shift", {"61", "/s", "9", "12"},
       {kd(9, kCmdL | kShiftL), kd(9, kCmdL | kShiftL | kCtrlL), kd(9, kCmdL),
        kd(9, kCmdL | kShiftL | kFn | kCapsLockFlag), kd(9, kCmdL | kShiftL, true)},
       "pp"},
      {"no paste shortcut: nothing matches", opt_r, {kd(0), kd(127)}, ""},
      {"lost release found by resync", opt_r, {fc(61, kOptR), disabled(0)}, "du"},
      {"lost press found by resync", opt_r, {disabled(kOptR), fc(61, 0)}, "du"},
      {"resync with no change says nothing", opt_r, {fc(61, kOptR), disabled(kOptR), fc(61, 0)}, "du"},
      // The press was ignored because Command was held; a resync while it is still held must
      // not report it, or its silent release would leave the main program recording.
      {"resync keeps an ignored press ignored", opt_r,
       {fc(61, kOptR | kCmdL), disabled(kOptR | kCmdL), fc(61, kCmdL), fc(61, kOptR)}, "d"},
  };
  // A fresh platform per scenario, so no queued result, hardware flags or sent codes carry over.
  for (const auto& sc : scenarios) {
    FakePlatform p;
    EXPECT_EQ(run(sc.args, sc.events, p), sc.expected) << sc.name;
  }
}

// The first k attempt, at the first click, is dropped. The key down that follows retries it and
// succeeds, and the second click sends nothing more, since one k is due per hold.
TEST(KeywatchStateMachine, DroppedKIsRetriedWithinTheHold) {
  FakePlatform p;
  p.results = {Sent::kDelivered, Sent::kDropped, Sent::kDelivered};
  EXPECT_EQ(run({"61", "/s"}, {fc(61, kOptR), click(), kd(0, kOptR), click()}, p), "dk");
  ASSERT_EQ(p.lines.size(), 2u);  // the log line goes with each attempt
  // The second attempt's log line comes from kd(0, kOptR), so it names the key-down type and
  // source 0.
  EXPECT_EQ(p.lines[1], "[keywatch] 别的键 类型 10 来自进程 0\n");
}

TEST(KeywatchStateMachine, BrokenSocketEndsWithThree) {
  FakePlatform p;
  ParsedArgs parsed = parse_args({"61", "/s"});
  Watcher w(p, *parsed.settings, kMain);
  // A press with Shift already held sends d and then s within one event. The second send breaking
  // makes on_event return 3 at once.
  p.results = {Sent::kDelivered, Sent::kBroken};
  EXPECT_EQ(w.on_event(fc(61, kOptR | kShiftL)), std::optional<int>(3));  // "d", then "s" breaks
  EXPECT_EQ(p.sent, "d");
  FakePlatform q;
  Watcher v(q, *parsed.settings, kMain);
  q.results = {Sent::kBroken};
  // Esc while idle sends e directly, so a broken socket there also ends the watcher with 3.
  EXPECT_EQ(v.on_event(kd(53)), std::optional<int>(3));
}

TEST(KeywatchStateMachine, EscIsLoggedWithItsSource) {
  FakePlatform p;
  ParsedArgs parsed = parse_args({"61", "/s"});
  Watcher w(p, *parsed.settings, kMain);
  // Source 77 is not kMain, so the Esc is handled and its source id appears in the log line.
  w.on_event(kd(53, 0, false, 77));
  EXPECT_EQ(p.lines, (std::vector<std::string>{"[keywatch] Esc 来自进程 77\n"}));
}

// Each row names either the hotkey and chord parse_args must yield or its exact error text. The
// accepted rows show that a leading space, up to seven bytes of leading zeros and "54++56" all
// parse, and that naming no chord gives 56 except for hotkeys 56 and 60.
TEST(KeywatchArgs, Table) {
  const std::string usage =
      "用法: keywatch <keycode>[+<chord>] <socket_path> [paste_keycode paste_mods]\n";
  const std::string count = "keywatch: 参数个数不对\n" + usage;
  const std::string hot = "keywatch: keycode 只能是修饰键：54 55 56 58 59 60 61 62 63\n" + usage;
  const std::string chord =
      "keywatch: 组合键只能是另一个修饰键：54 55 56 58 59 60 61 62 63，或者 none\n" + usage;
  const std::string paste =
      "keywatch: paste_keycode 要在 0–127 之间，paste_mods 要在 1–15 之间\n" + usage;
  struct Case {
    std::vector<std::string> args;
    std::string error;
    std::int64_t hot = 0, chord = 0;  // chord 0: none
  };
  const Case cases[] = {
      {{"61", "/s"}, "", 61, 56},
      {{"56", "/s"}, "", 56, 0},
      {{"60", "/s"}, "", 60, 0},
      {{"54+none", "/s"}, "", 54, 0},
      {{"54+61", "/s"}, "", 54, 61},
      {{" 54", "/s"}, "", 54, 56},
      {{"0054", "/s"}, "", 54, 56},
      {{"54++56", "/s"}, "", 54, 56},
      {{"59", "/s", "0", "15"}, "", 59, 56},
      {{"61"}, count},
      {{"61", "/s", "9"}, count},
      {{"61", "/s", "9", "8", "x"}, count},
      {{"57", "/s"}, hot},
      {{"53", "/s"}, hot},
      {{"0000054", "/s"}, "", 54, 56},
      {{"00000054", "/s"}, hot},  // eight bytes
      {{"+54", "/s"}, hot},
      {{"54x", "/s"}, hot},
      {{"", "/s"}, hot},
      {{"99999999999999999999", "/s"}, hot},
      {{"54+54", "/s"}, chord},
      {{"54+57", "/s"}, chord},
      {{"54+", "/s"}, chord},
      {{"54+None", "/s"}, chord},
      {{"54+56 ", "/s"}, chord},
      {{"61", "/s", "9", "0"}, paste},
      {{"61", "/s", "9", "16"}, paste},
      {{"61", "/s", "128", "8"}, paste},
      {{"61", "/s", "-1", "8"}, paste},
      {{"57", "/s", "128", "8"}, hot},  // the hotkey is checked first
  };
  for (const auto& c : cases) {
    ParsedArgs r = parse_args(c.args);
    // Labels failures with the hotkey argument and, when one is given, the paste key code.
    std::string where = c.args[0] + (c.args.size() > 2 ? " " + c.args[2] : "");
    if (c.error.empty()) {
      ASSERT_TRUE(r.settings.has_value()) << where << r.error;
      EXPECT_EQ(r.settings->target->keycode, c.hot) << where;
      EXPECT_EQ(r.settings->chord ? r.settings->chord->keycode : 0, c.chord) << where;
    } else {
      EXPECT_FALSE(r.settings.has_value()) << where;
      EXPECT_EQ(r.error, c.error) << where;
      // Every rejected command line ends with status 1.
      EXPECT_EQ(r.status, 1);
    }
  }
}

TEST(KeywatchKeymap, ModifiersMapToTheirRowsAndFlags) {
  // X key codes under the evdev rules: Super_L 133, Super_R 134, Shift_L 50, Shift_R 62,
  // Alt_L 64, Alt_R 108, Control_L 37, Control_R 105, Caps Lock 66, Escape 9, v 55.
  const std::pair<unsigned, std::int64_t> keys[] = {{133, 55}, {134, 54}, {50, 56}, {62, 60},
                                                    {64, 58},  {108, 61}, {37, 59}, {105, 62},
                                                    {66, 57},  {9, 53},   {55, 9},  {300, kUnmapped}};
  // mac_keycode turns each X code into the application's key code, giving kUnmapped for a code
  // with no entry, such as 300.
  for (auto [x, mac] : keys) EXPECT_EQ(mac_keycode(x), mac) << x;
  // update returns true only when a modifier's held state changes; repeating a press or naming a
  // non-modifier returns false. flags() then combines family flags with side bits, as kOptR |
  // kCtrlL shows.
  ModifierState s;
  EXPECT_TRUE(s.update(108, true));
  EXPECT_TRUE(s.update(37, true));
  EXPECT_FALSE(s.update(37, true));  // no change
  EXPECT_FALSE(s.update(38, true));  // a letter
  EXPECT_EQ(s.flags(), kOptR | kCtrlL);
  EXPECT_TRUE(s.update(108, false));
  EXPECT_EQ(s.flags(), kCtrlL);
  // Every mapped code is a distinct Mac key.
  std::set<std::int64_t> seen;
  // Walks the whole 0–255 range so that no two X codes map to the same key.
  for (unsigned x = 0; x < 256; ++x) {
    if (auto m = mac_keycode(x); m != kUnmapped) {
      EXPECT_TRUE(seen.insert(m).second) << x;
    }
  }
}

}  // namespace
}  // namespace vx::keywatch
