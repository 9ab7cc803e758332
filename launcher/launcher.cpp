#include "launcher.hpp"

#include <sys/wait.h>

#include <cerrno>

namespace vx::launcher {
namespace {

// Shared with forward_signal; each a single word read or written in one access.
volatile std::sig_atomic_t g_child = 0;
volatile std::sig_atomic_t g_terminating = 0;
Platform* g_platform = nullptr;

constexpr const char* kDataDir = "/Library/Application Support/Voxtrel";
constexpr const char* kLogDir = "/Library/Logs/Voxtrel";

std::string cut(std::string s) {
  if (s.size() > kSettingMax) s.resize(kSettingMax);
  return s;
}

// `path` without its last component; false when it holds no '/'.
bool drop_last(std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  path.resize(slash);
  return true;
}

}  // namespace

void forward_signal(int signo) {
  g_terminating = 1;
  int child = g_child;
  if (child > 0 && g_platform != nullptr) g_platform->send_signal(child, signo);
}

ConfOutcome apply_conf(const std::string& content, Settings& s) {
  struct Key {
    const char* prefix;
    std::string Settings::*field;
    bool set = false;
  } keys[] = {{"WORKDIR=", &Settings::workdir}, {"PYTHON=", &Settings::python},
              {"MODULE=", &Settings::module}};
  std::size_t pos = 0;
  while (pos < content.size()) {
    // A chunk ends after a line feed or after kConfChunk bytes, whichever comes first.
    std::size_t nl = content.find('\n', pos);
    std::size_t end = nl == std::string::npos ? content.size() : nl + 1;
    if (end - pos > kConfChunk) end = pos + kConfChunk;
    std::string line = content.substr(pos, end - pos);
    pos = end;
    if (auto nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n'))
      line.pop_back();
    for (auto& key : keys) {
      std::string prefix(key.prefix);
      if (line.compare(0, prefix.size(), prefix) == 0) {
        s.*key.field = cut(line.substr(prefix.size()));
        key.set = true;
        break;
      }
    }
  }
  ConfOutcome out;
  for (auto& key : keys) {
    if (key.set) {
      std::string name(key.prefix);
      name.pop_back();
      out.applied.emplace_back(name, s.*key.field);
    }
  }
  return out;
}

std::vector<std::string> interpreter_argv(const Settings& s, const std::vector<std::string>& args) {
  std::vector<std::string> argv{s.python, "-u", "-m", s.module};
  for (const auto& a : args) {
    if (argv.size() >= kMaxArgv) break;
    if (a.starts_with("-psn_")) continue;
    argv.push_back(a);
  }
  return argv;
}

Launcher::Launcher(Platform& platform) : p_(platform) {
  g_child = 0;
  g_terminating = 0;
  g_platform = &platform;
}

Launcher::~Launcher() {
  if (g_platform == &p_) g_platform = nullptr;
}

void Launcher::log(const std::string& text) { p_.write_line("[launcher] " + text + "\n"); }

Settings Launcher::defaults(const std::string& home) {
  Settings s;
  s.workdir = cut(home + "/Projects/Voxtrel");
  s.module = "voxtrel";
  return s;
}

void Launcher::find_packaged(Settings& s) {
  auto exe = p_.executable_path();
  if (!exe) return;
  // The bundle's Contents folder: the executable's path less its file name and its folder.
  std::string contents = *exe;
  if (!drop_last(contents) || !drop_last(contents)) return;
  std::string python = contents + "/Resources/python/bin/python3";
  if (!p_.is_executable(python)) return;
  if (!p_.is_readable(contents + "/Resources/app/voxtrel/__main__.py")) return;
  s.python = cut(python);
  s.workdir = cut(contents + "/Resources/app");
  s.packaged = true;
}

ConfOutcome Launcher::read_conf(const std::string& home, Settings& s) {
  // The file chooses the program the application runs, so only a file that the user alone
  // controls is honoured.
  ConfFacts f = p_.read_conf(home + kDataDir + "/launcher.conf");
  ConfOutcome out;
  if (f.symlink) {
    out.refused = "它是符号链接";
  } else if (!f.exists) {
    return out;
  } else if (!f.regular) {
    out.refused = "它不是普通文件";
  } else if (!f.owned) {
    out.refused = "它不属于当前用户";
  } else if (f.others_write) {
    out.refused = "别的用户也能改写它";
  } else {
    return apply_conf(f.content, s);
  }
  return out;
}

void Launcher::set_environment(const Settings& s) {
  p_.set_env("PYTHONUNBUFFERED", "1");
  p_.set_env("VOXTREL_LAUNCHED", "1");
  if (s.packaged) {
    p_.set_env("PYTHONNOUSERSITE", "1");
    p_.set_env("PYTHONDONTWRITEBYTECODE", "1");
    p_.unset_env("PYTHONPATH");
    p_.unset_env("PYTHONHOME");
  }
  auto exe = p_.executable_path();
  if (!exe) return;
  std::string dir = *exe;
  if (!drop_last(dir)) return;
  if (std::string helper = dir + "/keywatch"; p_.is_executable(helper))
    p_.set_env("VOXTREL_HELPER", helper);
  std::string app = dir;
  drop_last(app);
  drop_last(app);
  if (app.ends_with(".app")) p_.set_env("VOXTREL_APP", app);
}

int Launcher::run(const std::vector<std::string>& args) {
  // An inherited "ignore SIGCHLD" would make every wait for the interpreter fail.
  p_.reset_child_signal();
  auto home = p_.home();
  if (!home) return 1;
  Settings s = defaults(*home);
  find_packaged(s);
  ConfOutcome conf = read_conf(*home, s);
  if (s.python.empty()) s.python = cut(s.workdir + "/.venv/bin/python");
  settings_ = s;

  std::string log_dir = *home + kLogDir;
  std::string log_path = log_dir + "/voxtrel.log";
  p_.make_dir(log_dir);
  // The probe comes before any rotation: the log belongs to the copy that runs, and renaming it
  // under that copy would let it grow without bound as the ".old" file.
  if (p_.copy_running(*home)) {
    p_.open_log(log_path);
    log("主程序已在运行，转交它打开设置窗口");
    p_.hand_over(*home);
    return 0;
  }
  if (auto size = p_.file_size(log_path); size && *size > kRotateAbove)
    p_.rename_file(log_path, log_path + ".old");
  p_.open_log(log_path);
  if (!conf.refused.empty()) log("不采用 launcher.conf：" + conf.refused);
  for (const auto& [key, value] : conf.applied) log("按 launcher.conf 设定 " + key + "=" + value);

  if (int err = p_.change_dir(s.workdir); err != 0) {
    log("进不了项目目录 " + s.workdir + ": " + p_.error_text(err));
    return 1;
  }
  set_environment(s);
  p_.install_forwarding();
  return supervise(s, interpreter_argv(s, args));
}

int Launcher::spawn_failed(int error, const Settings& s) {
  log("启动 " + s.python + " 失败: " + p_.error_text(error));
  if (p_.wrong_architecture(error)) {
    p_.exec_alert("Voxtrel只支持 Apple 芯片的 Mac", "这台 Mac 是 Intel 芯片，装不了这一版。");
  } else {
    p_.exec_alert("Voxtrel没能启动",
                  "自带的运行环境打不开。重新下载安装一次；还不行就把这个情况告诉邀请你的人。");
  }
  return 1;
}

int Launcher::supervise(const Settings& s, const std::vector<std::string>& argv) {
  std::int64_t window_start = p_.now();
  int restarts = 0;
  int pid = 0;
  if (int err = p_.spawn(argv, &pid); err != 0) return spawn_failed(err, s);
  g_child = pid;
  for (;;) {
    WaitResult r;
    do {
      r = p_.wait(pid);
    } while (r.error == EINTR);
    g_child = 0;
    if (r.error != 0) {
      // Without a status there is nothing to pass on; this is no success.
      log("等待主程序失败: " + p_.error_text(r.error));
      return 1;
    }
    if (WIFEXITED(r.status)) {
      if (WEXITSTATUS(r.status) != kRestartExit) return WEXITSTATUS(r.status);
    } else if (WIFSIGNALED(r.status)) {
      if (g_terminating) return 1;
      log("主程序被信号 " + std::to_string(WTERMSIG(r.status)) + " 结束，重启");
    } else {
      return 1;
    }
    // A termination asked for before the exit or during the pause ends the launcher instead
    // of starting the interpreter again.
    if (g_terminating) return 1;
    std::int64_t now = p_.now();
    if (now - window_start >= kWindowSeconds) {
      window_start = now;
      restarts = 0;
    }
    if (restarts >= kMaxRestarts) {
      log("一分钟内重启超过 " + std::to_string(kMaxRestarts) + " 次，放弃");
      return 1;
    }
    ++restarts;
    p_.pause_one_second();
    if (g_terminating) return 1;
    if (int err = p_.spawn(argv, &pid); err != 0) return spawn_failed(err, s);
    g_child = pid;
  }
}

}  // namespace vx::launcher
