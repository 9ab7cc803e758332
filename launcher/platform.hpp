// What the launcher needs of the system. The core (launcher.hpp) holds every decision and all
// state and reaches the system only through this interface; linux.cpp is the real layer, and
// the unit tests drive the core through a fake one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::launcher {

// What opening launcher.conf found. The file is opened without following a symbolic link, and
// the facts come from the open file itself, so they describe the bytes that were read.
struct ConfFacts {
  bool exists = false;    // false: missing or not to be opened (nothing else is set)
  bool symlink = false;   // the path itself is a symbolic link (not opened)
  bool regular = false;   // a regular file
  bool owned = false;     // owned by the user the launcher runs as
  bool others_write = false;  // group or others may write it
  std::string content;    // the file's bytes, read only from a regular file
};

struct WaitResult {
  int error = 0;   // 0, or the errno of a failed wait
  int status = 0;  // the wait status word when error is 0
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual std::optional<std::string> home() = 0;            // $HOME
  virtual std::optional<std::string> executable_path() = 0;  // this program's path, if known
  virtual bool is_executable(const std::string& path) = 0;   // by the user
  virtual bool is_readable(const std::string& path) = 0;
  virtual ConfFacts read_conf(const std::string& path) = 0;

  virtual void make_dir(const std::string& path) = 0;  // mode 0700; failure ignored
  virtual std::optional<std::uint64_t> file_size(const std::string& path) = 0;
  virtual void rename_file(const std::string& from, const std::string& to) = 0;
  // Opens the log for appending (created 0600) and makes it standard output and error.
  virtual void open_log(const std::string& path) = 0;
  virtual void write_line(const std::string& line) = 0;  // one whole line to standard error

  virtual bool copy_running(const std::string& home) = 0;  // the lock probe
  virtual void hand_over(const std::string& home) = 0;     // "show_settings", result unread

  virtual int change_dir(const std::string& path) = 0;  // 0 or errno
  virtual void set_env(const char* name, const std::string& value) = 0;
  virtual void unset_env(const char* name) = 0;

  // SIGCHLD back to its default (so the interpreter can be waited for), forward_signal for
  // SIGTERM, SIGINT and SIGHUP.
  virtual void reset_child_signal() = 0;
  virtual void install_forwarding() = 0;
  // Called from the signal handler: must be async-signal-safe.
  virtual void send_signal(int pid, int signo) = 0;

  // Starts `argv[0]` with argv and the current environment; 0 and *pid, or the errno.
  virtual int spawn(const std::vector<std::string>& argv, int* pid) = 0;
  virtual WaitResult wait(int pid) = 0;
  virtual std::int64_t now() = 0;  // wall clock, whole seconds
  virtual void pause_one_second() = 0;  // may end early when a signal arrives

  // Whether a spawn error means the interpreter is not built for this processor.
  virtual bool wrong_architecture(int error) = 0;
  // Replaces the process with the alert dialog; returns only when that could not be started.
  virtual void exec_alert(const std::string& title, const std::string& message) = 0;
  virtual std::string error_text(int error) = 0;
};

}  // namespace vx::launcher
