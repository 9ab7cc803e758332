// The opener: the program the user starts. It decides at start-up whether to launch the inner
// application (the bundle inside its own, at Contents/Library/Voxtrel.app), hand over to a copy
// that already runs, or replace a running copy; then, while it watches, a check every second
// quits it shortly after the inner application has gone, and reopening it brings the inner
// application up or switches to a new version put on disk. It reaches the main program through
// the lock file and the control socket and hears from it through two distributed
// notifications, "<inner id>.quitting" and "<inner id>.showAbout".
//
// This is the portable core: every decision and all state, over the platform interface
// (platform.hpp). One thread; no locks. Every entry point does nothing once the opener has
// quit. A control-socket command blocks for at most 3 s to write and 3 s to read; a wait for
// the inner application to let go of the lock for at most 40 probes 0.1 s apart.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform.hpp"

namespace vx::opener {

inline constexpr double kCheckInterval = 1.0;  // seconds between checks
inline constexpr double kGraceSeconds = 25.0;  // after a launch, no quitting for want of a copy
inline constexpr double kGoneSeconds = 2.0;    // gone this long at a check: quit
inline constexpr double kYieldSeconds = 3.0;   // the focus is given back once within this
inline constexpr double kUnhideDelay = 0.15;
inline constexpr int kQuitProbes = 40;
inline constexpr double kProbeInterval = 0.1;
inline constexpr std::size_t kVersionMax = 63;  // own version bytes compared with a status reply
inline constexpr std::size_t kStatusReply = 1024;
inline constexpr std::size_t kQuitReply = 1024;
inline constexpr std::size_t kSettingsReply = 256;
inline constexpr std::size_t kUpdatesReply = 256;
inline constexpr const char* kInnerComponent = "Contents/Library/Voxtrel.app";
inline constexpr const char* kAttachFlag = "--attach";
inline constexpr const char* kQuittingSuffix = ".quitting";
inline constexpr const char* kShowAboutSuffix = ".showAbout";

// The application menu: "Voxtrel" with 关于Voxtrel, 设置… (Command-,), 检查更新…, a separator
// and 退出Voxtrel (Command-Q, sent to the application).
const Menu& application_menu();
// The copyright line of the about panel for `year`.
std::string about_notice(int year);

class Opener {
 public:
  // `inner_id`: the inner application's bundle identifier, a fixed text of the build.
  Opener(Platform& platform, std::string inner_id);

  // Start-up: own version, the attach flag (an argument "--attach" by itself), the menu, the
  // two notifications, then the start-up decision; a row that watches schedules the check.
  void did_finish_launching(const std::vector<std::string>& args);
  void did_become_active();
  // The check timer's action.
  void check();
  // A distributed notification; `object` is nullopt when the object is not a string.
  void notification(const std::string& name, const std::optional<std::string>& object);
  // The user starts the opener again or clicks its Dock icon. Returns false: nothing else to do.
  bool should_handle_reopen();
  // The Dock menu: made on the first request and the same one after.
  const Menu& dock_menu();
  // A menu item chose `action`.
  void perform(Action action);
  // Quitting (terminate:): asks the own inner application to quit unless handing over, then
  // ends the run loop.
  void quit();

  bool done() const { return done_; }
  bool handing_over() const { return handing_over_; }
  double grace_until() const { return grace_until_; }
  double gone_since() const { return gone_since_; }
  double yield_until() const { return yield_until_; }
  const std::string& launched_version() const { return launched_version_; }

  std::string inner_path();
  bool inner_running();
  bool inner_is_mine();
  bool installed();
  // The short version on disk; nullopt when it cannot be read.
  std::optional<std::string> version_on_disk();

 private:
  void show_about();
  void check_for_updates();
  void ask_to_show_settings();
  void ask_inner_to_quit_and_wait();
  bool wait_for_release();  // true once the lock is free, false after the last probe
  void launch_inner();
  void hand_over();
  void bring_up();
  void switch_to_new_version();
  void install_menu();
  void yield_to_previous();
  bool versions_differ();
  void inner_quitting(const std::optional<std::string>& object);
  void watch();
  void should_terminate();

  Platform& p_;
  std::string inner_id_;
  std::string launched_version_;
  double grace_until_ = 0;
  double gone_since_ = 0;
  bool handing_over_ = false;
  bool timer_ = false;
  std::optional<Menu> dock_menu_;
  double yield_until_ = 0;
  bool stale_notice_ = false;  // the next own quitting notice is the replaced copy's
  bool done_ = false;
};

}  // namespace vx::opener
