// The launcher's core through a fake platform: launcher.conf's line rules, the argument vector,
// and the supervision loop with a fake clock (restart window), scripted waits and signals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <deque>
#include <functional>

#include "launcher.hpp"

namespace vx::launcher {
namespace {

using namespace std::string_literals;

// Builds wait statuses in the layout that sys/wait.h's macros read. exited puts the exit code in
// bits 8 to 15, so exited(75) is 19200; killed leaves a bare signal number, which reads as death
// by that signal.
int exited(int status) { return status << 8; }
int killed(int signo) { return signo; }

class FakePlatform : public Platform {
 public:
  std::optional<std::string> home_dir = "/home/u";
  std::optional<std::string> exe = "/opt/x/launcher";
  ConfFacts conf;
  bool running = false;
  // Each wait pops one scripted result. Once the queue is empty, waits report an exit with status
  // 0, which ends the run.
  std::deque<WaitResult> waits;           // results of successive waits
  // Each spawn pops one error. 0 means the spawn worked and gives the child the pid 100 plus the
  // spawn count, so the first child is 101.
  std::deque<int> spawn_errors;           // errors of successive spawns (0 when empty)
  // Receives the 1-based count of waits so far, after the clock has moved, so a test can change
  // the clock or raise a signal at one exact wait.
  std::function<void(int)> on_wait;       // called before the n-th wait returns
  std::function<void()> on_pause;
  std::int64_t clock = 1000;
  // Together with the 1 s that pause_one_second adds, this sets the time between one restart and
  // the next.
  std::int64_t step_per_wait = 0;         // seconds the interpreter runs before each exit
  std::vector<std::string> lines, events;
  int spawns = 0, waited = 0, pauses = 0;
  std::vector<std::pair<int, int>> signals;

  std::optional<std::string> home() override { return home_dir; }
  std::optional<std::string> executable_path() override { return exe; }
  bool is_executable(const std::string&) override { return false; }
  bool is_readable(const std::string&) override { return false; }
  ConfFacts read_conf(const std::string&) override { return conf; }
  void make_dir(const std::string&) override { events.push_back("mkdir"); }
  // Large enough that every fresh start rotates the log, which the second start's event list
  // records as "rotate".
  std::optional<std::uint64_t> file_size(const std::string&) override { return 6000000; }
  void rename_file(const std::string&, const std::string&) override { events.push_back("rotate"); }
  void open_log(const std::string&) override { events.push_back("log"); }
  void write_line(const std::string& line) override { lines.push_back(line); }
  bool copy_running(const std::string&) override {
    events.push_back("probe");
    return running;
  }
  void hand_over(const std::string&) override { events.push_back("hand_over"); }
  int change_dir(const std::string&) override { return 0; }
  void set_env(const char*, const std::string&) override {}
  void unset_env(const char*) override {}
  // Recorded so the order of start-up steps can be checked; it must be the first event.
  void reset_child_signal() override { events.push_back("sigchld"); }
  void install_forwarding() override {}
  void send_signal(int pid, int signo) override { signals.emplace_back(pid, signo); }
  int spawn(const std::vector<std::string>&, int* pid) override {
    ++spawns;
    int err = 0;
    if (!spawn_errors.empty()) {
      err = spawn_errors.front();
      spawn_errors.pop_front();
    }
    if (err == 0) *pid = 100 + spawns;
    return err;
  }
  WaitResult wait(int) override {
    ++waited;
    clock += step_per_wait;
    if (on_wait) on_wait(waited);
    if (waits.empty()) return {0, exited(0)};
    WaitResult r = waits.front();
    waits.pop_front();
    return r;
  }
  std::int64_t now() override { return clock; }
  void pause_one_second() override {
    ++pauses;
    clock += 1;
    if (on_pause) on_pause();
  }
  // Error 8 counts as a binary for the wrong architecture, which selects the alert title in the
  // spawn failure test.
  bool wrong_architecture(int error) override { return error == 8; }
  void exec_alert(const std::string& title, const std::string&) override {
    events.push_back("alert " + title);
  }
  // Gives "E" plus the number, so the expected log lines name each error by its number.
  std::string error_text(int error) override { return "E" + std::to_string(error); }
};

// The rows pin apply_conf's rules. The last WORKDIR wins, and a key must match in case, start the
// line and have no space before =. Trailing spaces and carriage returns are cut but a tab is kept,
// an empty value clears the setting, # lines are skipped and a NUL ends the value.
TEST(LauncherConf, LineRules) {
  struct Case {
    std::string content, workdir, python, module;
  };
  const std::string d = "/home/u/Projects/Voxtrel";
  const Case cases[] = {
      {"WORKDIR=/a\nWORKDIR=/b\n", "/b", "", "voxtrel"},
      {" WORKDIR=/a\nworkdir=/b\nPYTHON =/p\n", d, "", "voxtrel"},
      {"MODULE=m  \r\n", d, "", "m"},
      {"MODULE=m\t\r\n", d, "", "m\t"},
      {"MODULE=m \r \n\r", d, "", "m"},
      {"MODULE=\nPYTHON=", d, "", ""},
      {"# WORKDIR=/x\nPYTHON=/usr/bin/python3.12", d, "/usr/bin/python3.12", "voxtrel"},
      // The rest of a line longer than the read size is a line of its own.
      {std::string(1039, 'x') + "MODULE=tail\n", d, "", "tail"},
      {"MODULE=a\0b\n"s, d, "", "a"},
  };
  for (const auto& c : cases) {
    // The defaults for every row: workdir d, no python and module voxtrel.
    Settings s{d, "", "voxtrel", false};
    apply_conf(c.content, s);
    EXPECT_EQ(s.workdir, c.workdir) << c.content;
    EXPECT_EQ(s.python, c.python) << c.content;
    EXPECT_EQ(s.module, c.module) << c.content;
  }
}

TEST(LauncherConf, LongValueCutAt1023AndOutcomeListsEachSetting) {
  Settings s{"/w", "", "voxtrel", false};
  // The input is MODULE=x, then a 2008-byte WORKDIR line, then MODULE=y.
  ConfOutcome out = apply_conf("MODULE=x\nWORKDIR=" + std::string(2000, 'a') + "\nMODULE=y\n", s);
  EXPECT_EQ(s.workdir, std::string(1023, 'a'));  // 1039 - 8 bytes read, then cut to 1023
  // applied has one entry per setting: WORKDIR comes before MODULE even though MODULE came first,
  // and MODULE carries its last value, y. The rest of the long line sets nothing.
  ASSERT_EQ(out.applied.size(), 2u);
  EXPECT_EQ(out.applied[0].first, "WORKDIR");
  EXPECT_EQ(out.applied[1], (std::pair<std::string, std::string>{"MODULE", "y"}));
}

TEST(LauncherArgv, DropsProcessSerialNumbersAndCapsAt31Entries) {
  Settings s{"/w", "/py", "mod", false};
  // Every argument starting with -psn_ is dropped; the others follow the fixed prefix of python,
  // -u, -m and the module.
  auto argv = interpreter_argv(s, {"-psn_0_123", "a", "-psn_x", "b"});
  EXPECT_EQ(argv, (std::vector<std::string>{"/py", "-u", "-m", "mod", "a", "b"}));
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back(std::to_string(i));
  argv = interpreter_argv(s, many);
  // The four fixed entries plus the first 27 arguments make 31, so the last argument kept is "26".
  ASSERT_EQ(argv.size(), 31u);
  EXPECT_EQ(argv.back(), "26");
}

// Each exit with status 75 asks for a restart. The clock moves only by the 1 s pauses, so all six
// requests fall in one window, and the sixth makes run give up with 1 after six spawns.
TEST(LauncherSupervision, SixRestartRequestsWithinAWindowGiveUp) {
  FakePlatform p;
  for (int i = 0; i < 6; ++i) p.waits.push_back({0, exited(75)});
  Launcher l(p);
  EXPECT_EQ(l.run({}), 1);
  EXPECT_EQ(p.spawns, 6);
  EXPECT_EQ(p.lines.back(), "[launcher] 一分钟内重启超过 5 次，放弃\n");
}

// Twenty restart requests 61 s apart each start a new window. The final exit status 4 is returned
// as run's own result.
TEST(LauncherSupervision, RestartsSixtyOneSecondsApartNeverReachTheLimit) {
  FakePlatform p;
  p.step_per_wait = 60;  // plus the 1 s pause: each restart falls due 61 s after the last
  for (int i = 0; i < 20; ++i) p.waits.push_back({0, exited(75)});
  p.waits.push_back({0, exited(4)});
  Launcher l(p);
  EXPECT_EQ(l.run({}), 4);
  EXPECT_EQ(p.spawns, 21);
}

TEST(LauncherSupervision, WindowOpensAnewOnlyAfterSixtyOneSeconds) {
  // Five quick restarts, then one falling due exactly 60 s after the window began: given up.
  FakePlatform p;
  for (int i = 0; i < 6; ++i) p.waits.push_back({0, exited(75)});
  p.on_wait = [&](int n) {
    // The sixth wait sets the clock to 1060, which is 60 s after the first request at 1000 and so
    // still counts within that window.
    if (n == 6) p.clock = 1000 + 60;
  };
  Launcher l(p);
  EXPECT_EQ(l.run({}), 1);
  // The same at 61 s: the window starts again and the restart happens.
  FakePlatform q;
  for (int i = 0; i < 6; ++i) q.waits.push_back({0, exited(75)});
  q.waits.push_back({0, exited(0)});
  q.on_wait = [&](int n) {
    // At 1061 the window is over, so the sixth request restarts the program, and the seventh run's
    // exit with 0 ends the loop.
    if (n == 6) q.clock = 1000 + 61;
  };
  Launcher m(q);
  EXPECT_EQ(m.run({}), 0);
  EXPECT_EQ(q.spawns, 7);
}

TEST(LauncherSupervision, SignalDeathIsLoggedThenRestartedAndInterruptedWaitsRetried) {
  FakePlatform p;
  // EINTR waits are retried on the same child. The death by signal 9 is logged and restarted, and
  // the later exit with 3 becomes run's result after two spawns.
  p.waits = {{EINTR, 0}, {0, killed(9)}, {EINTR, 0}, {0, exited(3)}};
  Launcher l(p);
  EXPECT_EQ(l.run({}), 3);
  EXPECT_EQ(p.spawns, 2);
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_EQ(p.lines[0], "[launcher] 主程序被信号 9 结束，重启\n");
}

TEST(LauncherSupervision, FailedWaitIsAnErrorNotSuccess) {
  FakePlatform p;
  // A wait failing with ECHILD must end with 1 and a log line, not pass as an exit with status 0.
  p.waits = {{ECHILD, 0}};
  Launcher l(p);
  EXPECT_EQ(l.run({}), 1);
  EXPECT_EQ(p.lines.back(), "[launcher] 等待主程序失败: E10\n");
  EXPECT_EQ(p.events.front(), "sigchld");  // SIGCHLD is reset before anything else
}

TEST(LauncherSupervision, TerminationIsForwardedAndEndsWithOne) {
  FakePlatform p;
  p.waits = {{0, killed(SIGTERM)}};
  // SIGTERM arrives during the wait and goes to child 101. That child's death by the same signal
  // then ends the run with 1 and no restart.
  p.on_wait = [](int) { forward_signal(SIGTERM); };
  Launcher l(p);
  EXPECT_EQ(l.run({}), 1);
  ASSERT_EQ(p.signals.size(), 1u);
  EXPECT_EQ(p.signals[0], (std::pair<int, int>{101, SIGTERM}));
  EXPECT_EQ(p.spawns, 1);
}

TEST(LauncherSupervision, TerminationBeforeRestartRequestOrDuringPauseStartsNothing) {
  {
    FakePlatform p;  // SIGHUP arrives, then the main program exits asking for a restart
    p.waits = {{0, exited(75)}};
    // With a termination signal already received, the restart request that follows is not
    // honoured: there is no pause and no second spawn.
    p.on_wait = [](int) { forward_signal(SIGHUP); };
    Launcher l(p);
    EXPECT_EQ(l.run({}), 1);
    EXPECT_EQ(p.spawns, 1);
    EXPECT_EQ(p.pauses, 0);
  }
  {
    FakePlatform p;  // a crash, and SIGINT during the pause before the restart
    p.waits = {{0, killed(SIGSEGV)}};
    // SIGINT during the pause before restarting a crashed child stops the restart. No child runs
    // at that point, so nothing is forwarded.
    p.on_pause = [] { forward_signal(SIGINT); };
    Launcher l(p);
    EXPECT_EQ(l.run({}), 1);
    EXPECT_EQ(p.spawns, 1);
    EXPECT_TRUE(p.signals.empty());  // nothing ran to forward it to
  }
}

TEST(LauncherStart, SecondStartProbesBeforeRotatingAndHandsOver) {
  FakePlatform p;
  // Another copy is found running, so the launcher probes before rotating the log, opens the log,
  // writes one line and hands over without spawning anything.
  p.running = true;
  Launcher l(p);
  EXPECT_EQ(l.run({}), 0);
  EXPECT_EQ(p.events, (std::vector<std::string>{"sigchld", "mkdir", "probe", "log", "hand_over"}));
  EXPECT_EQ(p.lines, (std::vector<std::string>{"[launcher] 主程序已在运行，转交它打开设置窗口\n"}));
  EXPECT_EQ(p.spawns, 0);

  FakePlatform q;
  Launcher m(q);
  EXPECT_EQ(m.run({}), 0);
  // With no copy running, the log is rotated between the probe and opening the log.
  EXPECT_EQ(q.events, (std::vector<std::string>{"sigchld", "mkdir", "probe", "rotate", "log"}));
}

TEST(LauncherStart, RefusedConfIsLoggedWithItsReasonAndLeavesDefaults) {
  struct Case {
    ConfFacts facts;
    std::string line;
  };
  // sym makes the file a symlink, which is taken as not existing. Every case's content would set
  // PYTHON to /evil if the file were used.
  auto facts = [](bool sym, bool reg, bool owned, bool ow) {
    ConfFacts f;
    f.exists = !sym;
    f.symlink = sym;
    f.regular = reg;
    f.owned = owned;
    f.others_write = ow;
    f.content = "PYTHON=/evil\n";
    return f;
  };
  // One row per refusal reason. Each leaves python on its default under the default workdir and
  // logs the reason as the first line.
  const Case cases[] = {
      {facts(true, false, false, false), "[launcher] 不采用 launcher.conf：它是符号链接\n"},
      {facts(false, false, true, false), "[launcher] 不采用 launcher.conf：它不是普通文件\n"},
      {facts(false, true, false, false), "[launcher] 不采用 launcher.conf：它不属于当前用户\n"},
      {facts(false, true, true, true), "[launcher] 不采用 launcher.conf：别的用户也能改写它\n"},
  };
  for (const auto& c : cases) {
    FakePlatform p;
    p.conf = c.facts;
    Launcher l(p);
    EXPECT_EQ(l.run({}), 0);
    EXPECT_EQ(l.settings().python, "/home/u/Projects/Voxtrel/.venv/bin/python");
    ASSERT_FALSE(p.lines.empty());
    EXPECT_EQ(p.lines[0], c.line);
  }
  FakePlatform ok;
  // A regular file owned by the user and not writable by others is applied, and each setting it
  // makes is logged.
  ok.conf = facts(false, true, true, false);
  Launcher l(ok);
  EXPECT_EQ(l.run({}), 0);
  EXPECT_EQ(l.settings().python, "/evil");
  EXPECT_EQ(ok.lines, (std::vector<std::string>{"[launcher] 按 launcher.conf 设定 PYTHON=/evil\n"}));
}

TEST(LauncherStart, SpawnFailureShowsTheAlertForItsKind) {
  // Error 8 gets the wrong-architecture title, and error 2 gets the generic title.
  for (auto [err, title] : {std::pair<int, std::string>{8, "Voxtrel只支持 Apple 芯片的 Mac"},
                            {2, "Voxtrel没能启动"}}) {
    FakePlatform p;
    // The first spawn works and asks for a restart with 75. The second fails with err, which is
    // logged and brings up the alert.
    p.spawn_errors = {0, err};
    p.waits = {{0, exited(75)}};
    Launcher l(p);
    EXPECT_EQ(l.run({}), 1);  // the alert could not replace the launcher
    EXPECT_EQ(p.events.back(), "alert " + title);
    EXPECT_EQ(p.lines.back(), "[launcher] 启动 /home/u/Projects/Voxtrel/.venv/bin/python 失败: E" +
                                  std::to_string(err) + "\n");
  }
}

}  // namespace
}  // namespace vx::launcher
