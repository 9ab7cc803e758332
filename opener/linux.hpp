// The opener's real layer on Linux (see platform.hpp for what each call does, and the README's
// "Application shell" for the stand-ins):
// - its own poll() loop with timers on the monotonic clock;
// - bundles laid out as on the Mac (X.app/Contents/{Info.plist,MacOS/<CFBundleExecutable>}),
//   read by the property-list reader; opening one spawns its executable in a new session;
// - running applications found through /proc: processes of this user whose executable is the
//   CFBundleExecutable of a bundle with the asked-for CFBundleIdentifier;
// - distributed notifications as D-Bus signals on the session bus: "<a.b.c>.<member>" is the
//   signal <member> of interface <a.b.c>, its object the first argument when that is a string
//   (a session bus admits only the user it runs for, so every sender is one of ours; the
//   quitting notice is believed only once the lock is free, whoever sent it);
// - menu, Dock menu and reopen requests as lines on a per-instance socket (below); the about
//   panel's text written to standard output;
// - the quarantine mark as the extended attribute "user.com.apple.quarantine", the code
//   signature as the bundle's seal (seal.hpp) checked against the build's key;
// - no windows, so no focus: the opener is never active, and hide/unhide/activate do nothing.
//
// The instance socket: "<home>/Library/Application Support/Voxtrel/opener-<pid>.sock", a Unix
// stream socket (owner only, in a folder made 0700) that takes one line per connection from a
// process of the same user and answers "ok" or "error: ..." before acting:
//   reopen            as when the user starts the opener again or clicks its Dock icon
//   menu <title>      chooses the application menu's item of that title ("退出Voxtrel", ...)
//   dock <title>      chooses the Dock menu's item of that title
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "opener.hpp"
#include "platform.hpp"

struct DBusConnection;
struct DBusMessage;

namespace vx::opener {

class LinuxPlatform final : public Platform {
 public:
  // The bundle the running executable lies in (…/X.app from …/X.app/Contents/MacOS/<name>),
  // or nullopt when it lies in no such layout.
  static std::optional<std::string> own_bundle();

  explicit LinuxPlatform(std::string bundle);
  ~LinuxPlatform() override;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  void attach(Opener* opener) { opener_ = opener; }
  // Makes the instance socket; false (after logging) when it cannot be made.
  bool open_instance_socket();
  // Runs the loop until stop().
  void run();

  double now() override;
  void sleep(double seconds) override;
  std::string home() override;
  std::string bundle_path() override { return bundle_; }
  std::optional<std::string> short_version(const std::string& bundle) override;
  std::string resolve(const std::string& path) override;
  bool copy_running(const std::string& home) override;
  std::optional<std::string> send_command(const std::string& home, const char* line,
                                          std::size_t reply_size) override;
  std::vector<std::string> running_applications(const std::string& bundle_id) override;
  Quarantine read_quarantine(const std::string& bundle) override;
  bool seal_valid(const std::string& bundle) override;
  void remove_quarantine(const std::string& bundle) override;
  void open_bundle(const std::string& bundle, bool activate, bool new_instance) override;
  void observe(const std::string& name) override;
  void every(double interval, std::function<void()> fn) override;
  void after(double delay, std::function<void()> fn) override;
  void hide() override {}
  void unhide_without_activation() override {}
  void activate() override {}
  bool is_active() override { return false; }
  void set_main_menu(const Menu& menu) override { main_menu_ = menu; }
  void show_about(const AboutPanel& panel) override;
  int current_year() override;
  void log(const std::string& line) override;
  void stop() override { running_ = false; }

 private:
  struct Timer {
    std::uint64_t id;
    double due;
    double interval;  // 0: once
    std::function<void()> fn;
  };

  bool connect_bus();
  void drain_bus();
  void on_bus_message(DBusMessage* message);
  void fire_timers();
  void serve_client();

  std::string bundle_;
  Opener* opener_ = nullptr;
  bool running_ = true;
  std::vector<Timer> timers_;
  std::uint64_t next_timer_ = 1;
  int listen_fd_ = -1;
  std::string socket_path_;
  DBusConnection* bus_ = nullptr;
  bool bus_tried_ = false;
  std::vector<std::string> observed_;
  std::optional<Menu> main_menu_;
};

}  // namespace vx::opener
