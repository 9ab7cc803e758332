/*
 * Holds the portable hotkey logic: argument checks that pick the hotkey, chord and paste shortcut,
 * and a Watcher that turns events into one-byte codes sent through a Platform. Watcher::on_event
 * routes each event: tap-disabled events resync the hotkey with the hardware flags, events posted
 * by the main program are dropped, key and mouse downs may report other input, Esc and paste, and
 * flags changes go to the hold state machine. target_down_, target_ignored_ and combo_reported_
 * describe the current hold; broken_ is set once a send fails for good and stops every later send.
 */
#include "keywatch.hpp"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vx::keywatch {
namespace {

// Each row holds the Mac key code, the family flag, this side's bit and both sides' bits; the two
// Control keys use 0x01 and 0x2000. Fn has no side bits, so held() needs only its family flag.
constexpr Modifier kModifiers[] = {
    {54, kCommand, 0x10, 0x18},   {55, kCommand, 0x08, 0x18},     // right, left Command
    {56, kShift, 0x02, 0x06},     {60, kShift, 0x04, 0x06},       // left, right Shift
    {58, kOption, 0x20, 0x60},    {61, kOption, 0x40, 0x60},      // left, right Option
    {59, kControl, 0x01, 0x2001}, {62, kControl, 0x2000, 0x2001},  // left, right Control
    {63, kFn, 0, 0},                                              // Fn
};

constexpr const char* kUsage =
    "用法: keywatch <keycode>[+<chord>] <socket_path> [paste_keycode paste_mods]\n";

// A decimal key code: leading white space and a sign allowed, at least one digit, nothing
// after the number, no overflow, 0 to 127.
std::optional<std::int64_t> key_code(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // Cleared first so that ERANGE afterwards can only come from this strtol call.
  errno = 0;
  long v = std::strtol(begin, &end, 10);
  if (end == begin || *end != '\0' || errno == ERANGE) return std::nullopt;
  // strtol accepts "+" or "-" alone as no number at all: end stays at begin, caught above.
  if (v < 0 || v > 127) return std::nullopt;
  return v;
}

// A failed result: settings stays empty, error holds the reason plus the usage line, and status is
// 1.
ParsedArgs fail(const std::string& reason) {
  ParsedArgs r;
  r.error = "keywatch: " + reason + "\n" + kUsage;
  r.status = 1;
  return r;
}

}  // namespace

// A linear search over the nine rows; 57 (Caps Lock), 64 and kUnmapped find no row and return
// nullptr.
const Modifier* find_modifier(std::int64_t keycode) {
  for (const auto& m : kModifiers)
    if (m.keycode == keycode) return &m;
  return nullptr;
}

// With the right Shift row (own 0x04, both 0x06), flags kShift | 0x02 give false, because side
// bits are present but not its own; flags of kShift alone give true, since they carry no side
// information.
bool held(const Modifier& m, std::uint64_t flags) {
  if ((flags & m.family) == 0) return false;
  return (flags & m.both) == 0 || (flags & m.own) != 0;
}

// Example: kShift | kCommand gives 4 | 8 = 12.
int modifier_mask(std::uint64_t flags) {
  return ((flags & kControl) ? 1 : 0) | ((flags & kOption) ? 2 : 0) | ((flags & kShift) ? 4 : 0) |
         ((flags & kCommand) ? 8 : 0);
}

ParsedArgs parse_args(const std::vector<std::string>& args) {
  // Either the spec and socket path, or those two plus the paste key code and mask.
  if (args.size() != 2 && args.size() != 4) return fail("参数个数不对");
  const std::string& spec = args[0];
  auto plus = spec.find('+');
  // With no '+', substr(0, npos) takes the whole spec.
  std::string hot_text = spec.substr(0, plus);
  std::optional<std::int64_t> hot;
  // Text longer than 7 characters is rejected before parsing; with the 0 to 127 check and the
  // find_modifier lookup, only 54 to 56 and 58 to 63 pass.
  if (!hot_text.empty() && hot_text.size() <= 7) hot = key_code(hot_text);
  if (!hot || find_modifier(*hot) == nullptr)
    return fail("keycode 只能是修饰键：54 55 56 58 59 60 61 62 63");
  Settings s;
  s.target = find_modifier(*hot);
  if (plus == std::string::npos) {
    // Without a '+', left Shift (56) becomes the chord unless the hotkey is itself a Shift;
    // "54+none" leaves the chord empty.
    if (*hot != 56 && *hot != 60) s.chord = find_modifier(56);
  } else {
    std::string chord_text = spec.substr(plus + 1);
    if (chord_text != "none") {
      auto chord = key_code(chord_text);
      // The chord must be a different key code from the hotkey; the other side of the same family,
      // such as 55 with hotkey 54, is accepted.
      if (!chord || find_modifier(*chord) == nullptr || *chord == *hot)
        return fail("组合键只能是另一个修饰键：54 55 56 58 59 60 61 62 63，或者 none");
      s.chord = find_modifier(*chord);
    }
  }
  if (args.size() == 4) {
    auto key = key_code(args[2]);
    auto mods = key_code(args[3]);
    // The mask must be 1 to 15, a modifier_mask value with at least one modifier.
    if (!key || !mods || *mods < 1 || *mods > 15)
      return fail("paste_keycode 要在 0–127 之间，paste_mods 要在 1–15 之间");
    s.paste_keycode = *key;
    s.paste_mods = static_cast<int>(*mods);
  }
  s.socket_path = args[1];
  ParsedArgs r;
  r.settings = s;
  return r;
}

Watcher::Watcher(Platform& platform, const Settings& settings, std::int64_t main_pid)
    : p_(platform), s_(settings), main_pid_(main_pid) {}

// Once broken, this returns false without calling the platform; a dropped byte leaves broken_
// unset, so it still returns true.
bool Watcher::send(char code) {
  if (broken_) return false;
  if (p_.send(code) == Sent::kBroken) broken_ = true;
  return !broken_;
}

bool Watcher::report_other_input(const Event& e) {
  // Reports only during a hold and at most once per hold; an ignored press never sets
  // target_down_, so nothing is reported during that hold.
  if (!target_down_ || combo_reported_) return true;
  p_.write_line("[keywatch] 别的键 类型 " + std::to_string(static_cast<int>(e.type)) + " 来自进程 " +
                std::to_string(e.source_pid) + "\n");
  Sent r = p_.send('k');
  if (r == Sent::kBroken) {
    broken_ = true;
    return false;
  }
  // A dropped "k" is tried again at the next other input of the same hold.
  if (r == Sent::kDelivered) combo_reported_ = true;
  return true;
}

bool Watcher::resync() {
  p_.enable_tap();
  // After a tap was disabled, events may have been missed, so the hotkey's state is read from the
  // hardware rather than from the last event.
  bool down = held(*s_.target, p_.hardware_flags());
  // A press that was ignored (other modifiers held) is not reported here either: its release
  // will pass silently, so a "d" now would leave the main program recording.
  if (down && target_ignored_) return true;
  // Nothing is sent when the state matches what was already reported; otherwise "d" starts a hold
  // with a fresh other-input report and "u" ends it.
  if (down == target_down_) return true;
  target_down_ = down;
  if (down) {
    combo_reported_ = false;
    return send('d');
  }
  return send('u');
}

bool Watcher::flags_changed(const Event& e) {
  if (e.keycode == s_.target->keycode) {
    bool down = held(*s_.target, e.flags);
    if (down) {
      bool chord_held = s_.chord != nullptr && held(*s_.chord, e.flags);
      // Other modifier families held with the hotkey, leaving out the hotkey's own family and the
      // chord's when the chord is held. With hotkey left Command and chord Shift, flags kCommand |
      // 0x08 | kShift | 0x02 leave 0, so "d" and then "s" are sent.
      std::uint64_t others = e.flags & kFamilies & ~s_.target->family;
      if (chord_held) others &= ~s_.chord->family;
      target_ignored_ = others != 0;
      if (target_ignored_) return true;
      target_down_ = true;
      combo_reported_ = false;
      if (!send('d')) return false;
      // A chord already held when the hotkey goes down sends "s" right after "d"; a failed "d"
      // skips the "s".
      return !chord_held || send('s');
    }
    // Releasing an ignored press only clears the mark: no "d" went out, so no "u" is due.
    if (target_ignored_) {
      target_ignored_ = false;
      return true;
    }
    target_down_ = false;
    return send('u');
  }
  // A chord press during a hold that was not ignored sends "s"; its release, or a press outside
  // such a hold, sends nothing.
  if (s_.chord != nullptr && e.keycode == s_.chord->keycode) {
    if (target_down_ && !target_ignored_ && held(*s_.chord, e.flags)) return send('s');
    return true;
  }
  // Another modifier counts as other input when pressed and not when released; keys without a row,
  // such as Caps Lock, always go to report_other_input.
  if (const Modifier* m = find_modifier(e.keycode)) {
    return held(*m, e.flags) ? report_other_input(e) : true;
  }
  return report_other_input(e);
}

std::optional<int> Watcher::on_event(const Event& e) {
  bool ok = true;
  // Tap-disabled events are handled before the source-process check below.
  if (e.type == kTapDisabledByTimeout || e.type == kTapDisabledByUserInput) {
    ok = resync();
  } else {
    // Events the main program posted are dropped entirely, so they neither count as other input
    // nor trigger Esc or paste.
    if (e.source_pid == main_pid_) return std::nullopt;
    switch (e.type) {
      case kKeyDown:
        ok = report_other_input(e);
        // A repeating key still counts as other input but never sends "e" or "p".
        if (!ok || e.autorepeat) break;
        if (e.keycode == kEscKey) {
          p_.write_line("[keywatch] Esc 来自进程 " + std::to_string(e.source_pid) + "\n");
          ok = send('e');
        }
        // The modifier mask must match exactly: with paste_mods 9 (Control and Command), adding
        // Shift makes 13 and no "p" is sent. The default paste_keycode of −1 matches no key.
        if (ok && e.keycode == s_.paste_keycode && modifier_mask(e.flags) == s_.paste_mods)
          ok = send('p');
        break;
      case kLeftMouseDown:
      case kRightMouseDown:
        ok = report_other_input(e);
        break;
      case kFlagsChanged:
        ok = flags_changed(e);
        break;
      default:
        break;
    }
  }
  // 3 tells the caller to end at once; nullopt means keep handling events.
  if (!ok) return 3;
  return std::nullopt;
}

}  // namespace vx::keywatch
