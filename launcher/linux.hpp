// The launcher's real Linux layer (see platform.hpp for what each call does).
#pragma once

#include "platform.hpp"

namespace vx::launcher {

// Implements every Platform call with direct POSIX calls and keeps no state of its own; the
// Launcher core reaches the system only through these calls.
class LinuxPlatform final : public Platform {
 public:
  std::optional<std::string> home() override;
  std::optional<std::string> executable_path() override;
  bool is_executable(const std::string& path) override;
  bool is_readable(const std::string& path) override;
  ConfFacts read_conf(const std::string& path) override;
  void make_dir(const std::string& path) override;
  std::optional<std::uint64_t> file_size(const std::string& path) override;
  void rename_file(const std::string& from, const std::string& to) override;
  void open_log(const std::string& path) override;
  void write_line(const std::string& line) override;
  bool copy_running(const std::string& home) override;
  void hand_over(const std::string& home) override;
  int change_dir(const std::string& path) override;
  void set_env(const char* name, const std::string& value) override;
  void unset_env(const char* name) override;
  void reset_child_signal() override;
  void install_forwarding() override;
  // Runs inside forward_signal from a signal handler, so it uses nothing but kill.
  void send_signal(int pid, int signo) override;
  int spawn(const std::vector<std::string>& argv, int* pid) override;
  WaitResult wait(int pid) override;
  std::int64_t now() override;
  void pause_one_second() override;
  bool wrong_architecture(int error) override;
  void exec_alert(const std::string& title, const std::string& message) override;
  std::string error_text(int error) override;
};

}  // namespace vx::launcher
