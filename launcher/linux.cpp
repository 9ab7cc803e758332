// The launcher's real layer on Linux: /proc/self/exe for the executable's path, posix_spawn,
// waitpid, flock and the control socket through the control library.
#include "linux.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "launcher.hpp"
#include "voxtrel_control.h"

// The current environment, handed to posix_spawn so the interpreter sees what set_env and
// unset_env changed.
extern char** environ;

namespace vx::launcher {
namespace {

// Room for readlink; a path that fills it may be cut and is treated as unknown.
constexpr std::size_t kExePathRoom = 1024;
constexpr std::size_t kHandOverReply = 256;

// The pointers point into argv's strings, so argv must outlive the result; the list ends with the
// null execv and posix_spawn expect.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// kill in forward_signal may change errno, and the interrupted code may be about to read it, so it
// is put back.
void on_signal(int signo) {
  int saved = errno;
  forward_signal(signo);
  errno = saved;
}

}  // namespace

std::optional<std::string> LinuxPlatform::home() {
  const char* h = std::getenv("HOME");
  if (h == nullptr) return std::nullopt;
  return std::string(h);
}

std::optional<std::string> LinuxPlatform::executable_path() {
  char buf[kExePathRoom];
  // readlink adds no terminator, so the length it returns bounds the string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

bool LinuxPlatform::is_executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

bool LinuxPlatform::is_readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

ConfFacts LinuxPlatform::read_conf(const std::string& path) {
  ConfFacts f;
  // O_NOFOLLOW makes a symbolic link fail with ELOOP, reported as symlink; O_NONBLOCK keeps a FIFO
  // at that path from blocking the open.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    f.symlink = errno == ELOOP;
    return f;
  }
  // The facts come from the open descriptor, so they describe the same file that is read.
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return f;
  }
  f.exists = true;
  f.regular = S_ISREG(st.st_mode);
  // Compared with the real user id.
  f.owned = st.st_uid == getuid();
  f.others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (f.regular) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) f.content.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return f;
}

// Creates only the last component; an existing folder or other failure is ignored.
void LinuxPlatform::make_dir(const std::string& path) { mkdir(path.c_str(), 0700); }

std::optional<std::uint64_t> LinuxPlatform::file_size(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

void LinuxPlatform::rename_file(const std::string& from, const std::string& to) {
  rename(from.c_str(), to.c_str());
}

// dup2's copies do not keep O_CLOEXEC, so the interpreter inherits the log as its output and
// error, while the original descriptor stays close-on-exec.
void LinuxPlatform::open_log(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  dup2(fd, STDOUT_FILENO);
  dup2(fd, STDERR_FILENO);
  if (fd != STDOUT_FILENO && fd != STDERR_FILENO) close(fd);
}

// Retries on EINTR and short writes; on another error the rest of the line is dropped.
void LinuxPlatform::write_line(const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool LinuxPlatform::copy_running(const std::string& home) { return ::copy_running(home.c_str()) != 0; }

void LinuxPlatform::hand_over(const std::string& home) {
  char reply[kHandOverReply + 1];
  send_command(home.c_str(), VX_CMD_SHOW_SETTINGS, reply, sizeof reply);
}

// errno is read at once, before another call can change it.
int LinuxPlatform::change_dir(const std::string& path) { return chdir(path.c_str()) == 0 ? 0 : errno; }

void LinuxPlatform::set_env(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);
}

void LinuxPlatform::unset_env(const char* name) { unsetenv(name); }

void LinuxPlatform::reset_child_signal() {
  // SIG_DFL restores the default, so the interpreter's exit status stays available to waitpid.
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGCHLD, &sa, nullptr);
}

// The handler is installed without SA_RESTART: a blocked waitpid returns EINTR, which supervise
// retries, and pause_one_second ends early.
void LinuxPlatform::install_forwarding() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) sigaction(signo, &sa, nullptr);
}

void LinuxPlatform::send_signal(int pid, int signo) { kill(pid, signo); }

int LinuxPlatform::spawn(const std::vector<std::string>& argv, int* pid) {
  auto cargv = c_argv(argv);
  pid_t child = 0;
  // posix_spawn does no PATH search, so argv[0] must be a path to the interpreter.
  int err = posix_spawn(&child, cargv[0], nullptr, nullptr, cargv.data(), environ);
  if (err == 0) *pid = child;
  return err;
}

WaitResult LinuxPlatform::wait(int pid) {
  WaitResult r;
  // On failure errno is kept and status stays 0.
  if (waitpid(pid, &r.status, 0) < 0) r.error = errno;
  return r;
}

std::int64_t LinuxPlatform::now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// An interrupted nanosleep is not resumed, so a termination signal ends the pause at once.
void LinuxPlatform::pause_one_second() {
  timespec ts{1, 0};
  nanosleep(&ts, nullptr);
}

// Linux's word for an executable of another processor (or no executable at all).
bool LinuxPlatform::wrong_architecture(int error) { return error == ENOEXEC; }

// argv[0] is the alert program's file name without its folder.
void LinuxPlatform::exec_alert(const std::string& title, const std::string& message) {
  const char* program = VOXTREL_ALERT_PROGRAM;
  const char* name = std::strrchr(program, '/');
  name = name ? name + 1 : program;
  std::vector<std::string> argv{name,    "--error", "--no-markup", "--title",
                                title,   "--text",  message};
  auto cargv = c_argv(argv);
  // Returns only when execv fails, and the caller then carries on.
  execv(program, cargv.data());
}

std::string LinuxPlatform::error_text(int error) { return std::strerror(error); }

}  // namespace vx::launcher
