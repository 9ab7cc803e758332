// From the X server's keys to the key codes and flags word the watcher works in.
//
// X key codes under the evdev rules are the kernel's input key codes plus 8. Each is mapped to
// the virtual key code of the same key on an ANSI Mac keyboard (Super is Command, Alt is
// Option); a key without a counterpart gets kUnmapped, which matches no setting. Raw X events
// carry no modifier state, so ModifierState keeps the held modifier keys itself and builds the
// flags word from them: each held key's family flag and its side bit.
#pragma once

#include <bitset>
#include <cstdint>

namespace vx::keywatch {

inline constexpr std::int64_t kUnmapped = 0xFFFF;

std::int64_t mac_keycode(unsigned x_keycode);

class ModifierState {
 public:
  // Records a press or release of the X key; returns true when it was a modifier key (54 to
  // 63, Caps Lock included) whose state changed, that is, a flags-changed event is due.
  bool update(unsigned x_keycode, bool down);
  // Replaces the whole state with the keys that the server reports held (32-byte key map).
  void reset(const char keys[32]);
  bool is_down(unsigned x_keycode) const { return down_.test(x_keycode & 0xFF); }
  void set_down(unsigned x_keycode, bool down) { down_.set(x_keycode & 0xFF, down); }
  std::uint64_t flags() const;

 private:
  std::bitset<256> down_;
};

}  // namespace vx::keywatch
