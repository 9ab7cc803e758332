// The launcher: the inner application's executable. It finds the interpreter and the main
// module (packaged in the bundle, a development checkout, or named in launcher.conf), sends its
// output and the interpreter's into the log, hands a second start over to the copy that runs,
// prepares the environment, then runs the interpreter on the main program and supervises it:
// a death by signal or an exit with status 75 restarts it (at most five times within 61 s);
// any other exit ends the launcher with that status.
//
// Single-threaded. The only state shared with the signal handler is the child's id and the
// termination flag, each one sig_atomic_t word.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "platform.hpp"

namespace vx::launcher {

inline constexpr std::size_t kSettingMax = 1023;         // a longer setting is cut there
inline constexpr std::size_t kConfChunk = 1039;          // launcher.conf is read this much at a time
inline constexpr std::uint64_t kRotateAbove = 5242880;   // the log is rotated above 5 MiB
inline constexpr int kRestartExit = 75;                  // the main program asks for a restart
inline constexpr int kMaxRestarts = 5;                   // restarts allowed within one window
inline constexpr std::int64_t kWindowSeconds = 61;
inline constexpr std::size_t kMaxArgv = 31;              // interpreter argument vector entries

struct Settings {
  std::string workdir, python, module;
  bool packaged = false;
};

// What launcher.conf did: the settings it set (key, value) in the order WORKDIR, PYTHON,
// MODULE, or why it was refused. Logged once the log is open.
struct ConfOutcome {
  std::vector<std::pair<std::string, std::string>> applied;
  std::string refused;  // reason, empty when not refused
};

// Reads launcher.conf's bytes into `s`: lines of at most kConfChunk bytes (the rest of a longer
// line is a line of its own), trailing spaces, CRs and LFs dropped, "KEY=" lines in the first
// column set a setting (later lines win), every other line is ignored.
ConfOutcome apply_conf(const std::string& content, Settings& s);

// The interpreter's argument vector: python, "-u", "-m", module, then `args` without those
// that begin with "-psn_", at most kMaxArgv entries in all.
std::vector<std::string> interpreter_argv(const Settings& s, const std::vector<std::string>& args);

class Launcher {
 public:
  explicit Launcher(Platform& platform);
  ~Launcher();
  // Runs start-up and supervision; returns the launcher's exit status.
  int run(const std::vector<std::string>& args);
  const Settings& settings() const { return settings_; }

 private:
  void log(const std::string& text);
  Settings defaults(const std::string& home);
  void find_packaged(Settings& s);
  ConfOutcome read_conf(const std::string& home, Settings& s);
  void set_environment(const Settings& s);
  int spawn_failed(int error, const Settings& s);
  int supervise(const Settings& s, const std::vector<std::string>& argv);

  Platform& p_;
  Settings settings_;
};

// The SIGTERM/SIGINT/SIGHUP handler: sets the termination flag and passes the signal on to the
// running interpreter, if there is one.
void forward_signal(int signo);

}  // namespace vx::launcher
