// keywatch: reports what matters for dictation to the main program, one byte per datagram:
// the hotkey (a modifier held while speaking) going down and up, the chord (a second modifier)
// pressed during a hold, the first other input of a hold, Esc, and a paste shortcut. It only
// listens: no event is changed, delayed or swallowed.
//
// This is the portable core: argument checks and the hold state machine, over events expressed
// in the application's own terms (macOS virtual key codes, the event flags word and its family
// and side bits, event types 1, 3, 10, 12 and the two "tap disabled" types). The platform layer
// turns the system's events into these and carries out sends. One thread; no locks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::keywatch {

// Event types, as the event flags' platform numbers them.
inline constexpr std::uint32_t kLeftMouseDown = 1;
inline constexpr std::uint32_t kRightMouseDown = 3;
inline constexpr std::uint32_t kKeyDown = 10;
inline constexpr std::uint32_t kFlagsChanged = 12;
inline constexpr std::uint32_t kTapDisabledByTimeout = 0xFFFFFFFE;
inline constexpr std::uint32_t kTapDisabledByUserInput = 0xFFFFFFFF;

// Family flags of the event flags word.
inline constexpr std::uint64_t kShift = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kOption = 0x80000;
inline constexpr std::uint64_t kCommand = 0x100000;
inline constexpr std::uint64_t kFn = 0x800000;
inline constexpr std::uint64_t kFamilies = 0x1E0000;  // Shift, Control, Option, Command

inline constexpr std::int64_t kEscKey = 53;
inline constexpr std::int64_t kCapsLockKey = 57;
inline constexpr std::size_t kSocketPathMax = 103;

// One modifier key that may serve as hotkey or chord.
struct Modifier {
  std::int64_t keycode;
  std::uint64_t family;  // device-independent family flag
  std::uint64_t own;     // this side's device-dependent bit (0 for Fn)
  std::uint64_t both;    // both sides' bits
};

// The row of `keycode` (54 to 63 but 57), or nullptr.
const Modifier* find_modifier(std::int64_t keycode);
// Whether the row's key counts as held in `flags`: its family flag is set and either the flags
// carry no side information for the family or the row's own side bit is set.
bool held(const Modifier& m, std::uint64_t flags);
// The paste modifier mask of a flags word: 1 Control, 2 Option, 4 Shift, 8 Command.
int modifier_mask(std::uint64_t flags);

struct Settings {
  const Modifier* target = nullptr;
  const Modifier* chord = nullptr;  // none
  std::int64_t paste_keycode = -1;  // none: no key matches
  int paste_mods = 0;
  std::string socket_path;
};

// Checks the command line (without the program name). On error, `error` holds the lines to
// print on standard error and `status` the exit status (1).
struct ParsedArgs {
  std::optional<Settings> settings;
  std::string error;
  int status = 0;
};
ParsedArgs parse_args(const std::vector<std::string>& args);

struct Event {
  std::uint32_t type = 0;
  std::int64_t keycode = 0;
  std::uint64_t flags = 0;
  bool autorepeat = false;
  std::int64_t source_pid = 0;  // the process that posted the event; 0 when not known
};

enum class Sent { kDelivered, kDropped, kBroken };

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Sent send(char code) = 0;           // one byte, never blocking
  virtual void write_line(const std::string& line) = 0;  // to standard error
  virtual void enable_tap() = 0;
  virtual std::uint64_t hardware_flags() = 0;  // the modifier flags the hardware holds now
};

class Watcher {
 public:
  Watcher(Platform& platform, const Settings& settings, std::int64_t main_pid);
  // Handles one event. Returns 3 when keywatch must end at once (a send broke).
  std::optional<int> on_event(const Event& event);

  bool target_down() const { return target_down_; }
  bool target_ignored() const { return target_ignored_; }

 private:
  bool send(char code);  // false once the socket broke
  bool report_other_input(const Event& e);
  bool resync();
  bool flags_changed(const Event& e);

  Platform& p_;
  Settings s_;
  std::int64_t main_pid_;
  bool target_down_ = false;
  bool combo_reported_ = false;
  bool target_ignored_ = false;
  bool broken_ = false;
};

}  // namespace vx::keywatch
