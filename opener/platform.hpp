// What the opener needs of the system. The core (opener.hpp) holds every decision and all state
// and reaches the system only through this interface; linux.cpp is the real layer, and the unit
// tests drive the core through a fake one with a fake clock.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx::opener {

enum class Action { kShowAbout, kOpenSettings, kCheckForUpdates, kTerminate };
enum class Target { kOpener, kApplication };  // the application: through the responder chain

struct MenuItem {
  std::string title;  // empty for a separator
  Action action = Action::kShowAbout;
  std::string key;    // key equivalent with Command, empty for none
  Target target = Target::kOpener;
  bool separator = false;
};

struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

struct AboutPanel {
  std::string name;
  std::string version;
  std::string build;   // empty: no build number shows
  std::string notice;  // the copyright line
};

// What reading the quarantine attribute of a folder found.
enum class Quarantine { kAbsent, kPresent, kUnreadable };

class Platform {
 public:
  virtual ~Platform() = default;

  virtual double now() = 0;               // seconds, for comparisons only
  virtual void sleep(double seconds) = 0;  // blocks the one thread

  virtual std::string home() = 0;          // the home folder, as a file-system path
  virtual std::string bundle_path() = 0;   // the opener's own bundle
  // CFBundleShortVersionString of the bundle's Contents/Info.plist, read afresh from disk;
  // nullopt when the file cannot be read, is not a property list or has no such string.
  virtual std::optional<std::string> short_version(const std::string& bundle) = 0;
  // The path with every symbolic link resolved; the path unchanged when it cannot be resolved.
  virtual std::string resolve(const std::string& path) = 0;

  virtual bool copy_running(const std::string& home) = 0;  // the lock probe
  // One control-socket command; the reply (at most reply_size - 1 bytes), or nullopt.
  virtual std::optional<std::string> send_command(const std::string& home, const char* line,
                                                  std::size_t reply_size) = 0;
  // Bundle paths of the running applications with this bundle identifier.
  virtual std::vector<std::string> running_applications(const std::string& bundle_id) = 0;

  // The quarantine attribute of the bundle's top folder, read without following a link.
  virtual Quarantine read_quarantine(const std::string& bundle) = 0;
  // Strict check of the bundle's seal against the opener's own signing key: every file and
  // link, nested code included, unchanged, none added, none missing.
  virtual bool seal_valid(const std::string& bundle) = 0;
  // Removes the quarantine attribute from every entry of the bundle (a physical walk on one file
  // system, links not followed); results not looked at.
  virtual void remove_quarantine(const std::string& bundle) = 0;
  // Opens an application bundle; not awaited, outcome not looked at.
  virtual void open_bundle(const std::string& bundle, bool activate, bool new_instance) = 0;

  // Observes the distributed notification `name`, from any object; the layer calls
  // Opener::notification when one arrives.
  virtual void observe(const std::string& name) = 0;
  // A repeating timer and a one-shot delayed call on the one thread's loop.
  virtual void every(double interval, std::function<void()> fn) = 0;
  virtual void after(double delay, std::function<void()> fn) = 0;

  virtual void hide() = 0;
  virtual void unhide_without_activation() = 0;
  virtual void activate() = 0;  // ignoring other applications
  virtual bool is_active() = 0;
  virtual void set_main_menu(const Menu& menu) = 0;
  virtual void show_about(const AboutPanel& panel) = 0;
  virtual int current_year() = 0;

  virtual void log(const std::string& line) = 0;  // one line, without its line feed
  virtual void stop() = 0;  // ends the run loop; the opener then exits with status 0
};

}  // namespace vx::opener
