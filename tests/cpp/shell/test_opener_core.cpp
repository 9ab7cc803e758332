// The opener's core through a fake platform with a fake clock: the start-up table, the version
// comparison, the check's grace and gone timings, the focus yield, reopen and the version
// switch, the quitting notice (believed only once the lock is free), quarantine and seal, the
// menus, and termination.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "opener.hpp"

namespace vx::opener {
namespace {

// The identifier whose notifications the opener must observe and whose running applications it
// asks for.
constexpr const char* kId = "app.voxtrel.Voxtrel";
constexpr const char* kBundle = "/tmp/x/Voxtrel.app";
// The inner bundle under the outer bundle's Contents/Library. open_bundle records opening it as
// "open inner".
constexpr const char* kInner = "/tmp/x/Voxtrel.app/Contents/Library/Voxtrel.app";

class FakePlatform : public Platform {
 public:
  double clock = 1000;
  std::string home_dir = "/home/u";
  std::string bundle = kBundle;
  // resolve maps these paths and returns any other path unchanged.
  std::map<std::string, std::string> links;              // resolve()
  // short_version's first read returns launch_version. Every later read returns disk_version when
  // it is set, with "<unreadable>" giving nullopt, and returns launch_version otherwise.
  std::optional<std::string> launch_version = "1.2.0";  // Info.plist at start-up
  std::optional<std::string> disk_version;               // later reads; launch_version when unset
  int version_reads = 0;
  // The lock: held while `held` says so (given the clock).
  std::function<bool(double)> held = [](double) { return false; };
  // The reply to a status command; nullopt makes the command fail.
  std::optional<std::string> status_reply = std::string("{\"version\": \"1.2.0\"}");
  // Bundle paths returned by running_applications. The own copy is recognised among them by
  // resolved path, as OwnCopyFoundAmongRunningApplicationsByResolvedPath shows.
  std::vector<std::string> running;  // bundles of running applications with the inner id
  Quarantine quarantine = Quarantine::kAbsent;
  bool seal_ok = true;
  bool active = false;

  // Records, in the order they happen, commands as name/size, opened bundles, hide, unhide,
  // activate, seal checks, unquarantine and stop.
  std::vector<std::string> events;  // what the opener did, in order
  int probes = 0;
  // A scheduled callback. Interval 0 marks a one-shot timer set by after; otherwise the timer
  // repeats every interval seconds, as set by every.
  struct Timer {
    double due, interval;
    std::function<void()> fn;
  };
  std::vector<Timer> timers;
  std::vector<std::string> observed, logs;
  std::optional<Menu> menu;
  std::optional<AboutPanel> about;
  bool stopped = false;

  double now() override { return clock; }
  void sleep(double s) override { clock += s; }
  std::string home() override { return home_dir; }
  std::string bundle_path() override { return bundle; }
  std::optional<std::string> short_version(const std::string& b) override {
    EXPECT_EQ(b, bundle);
    if (version_reads++ == 0 || !disk_version) return launch_version;
    return disk_version == std::optional<std::string>("<unreadable>") ? std::nullopt : disk_version;
  }
  std::string resolve(const std::string& path) override {
    auto it = links.find(path);
    return it == links.end() ? path : it->second;
  }
  bool copy_running(const std::string& h) override {
    EXPECT_EQ(h, home_dir);
    ++probes;
    return held(clock);
  }
  // Takes the command name from the line after the nine bytes of {"cmd": " up to the next quote,
  // and records it with the buffer size, e.g. quit/1024. Only status gets status_reply; every
  // other command gets {}.
  std::optional<std::string> send_command(const std::string&, const char* line, std::size_t size) override {
    std::string cmd(line);
    cmd = cmd.substr(9, cmd.find('"', 9) - 9);  // {"cmd": "<name>"...
    events.push_back(cmd + "/" + std::to_string(size));
    if (cmd == "status") return status_reply;
    return std::string("{}");
  }
  std::vector<std::string> running_applications(const std::string& id) override {
    EXPECT_EQ(id, kId);
    return running;
  }
  Quarantine read_quarantine(const std::string& b) override {
    EXPECT_EQ(b, kInner);
    return quarantine;
  }
  bool seal_valid(const std::string&) override {
    events.push_back("seal?");
    return seal_ok;
  }
  void remove_quarantine(const std::string& b) override { events.push_back("unquarantine " + b); }
  // Names the inner bundle "inner", the outer bundle "self" and any other bundle by path, then
  // appends "active" and "new" for the flags, e.g. "open self active new".
  void open_bundle(const std::string& b, bool activate, bool new_instance) override {
    events.push_back(std::string("open ") + (b == kInner ? "inner" : b == bundle ? "self" : b) +
                     (activate ? " active" : "") + (new_instance ? " new" : ""));
  }
  void observe(const std::string& name) override { observed.push_back(name); }
  void every(double interval, std::function<void()> fn) override {
    timers.push_back({clock + interval, interval, std::move(fn)});
  }
  void after(double delay, std::function<void()> fn) override { timers.push_back({clock + delay, 0, std::move(fn)}); }
  void hide() override { events.push_back("hide"); }
  void unhide_without_activation() override { events.push_back("unhide"); }
  void activate() override { events.push_back("activate"); }
  bool is_active() override { return active; }
  void set_main_menu(const Menu& m) override { menu = m; }
  void show_about(const AboutPanel& p) override { about = p; }
  int current_year() override { return 2031; }
  void log(const std::string& line) override { logs.push_back(line); }
  void stop() override {
    events.push_back("stop");
    stopped = true;
  }

  // Runs the loop's timers up to `t`, in order of their due times.
  void run_until(double t) {
    // Each round picks the earliest due timer, taking the first one on a tie. The loop ends when
    // no timer is due by t or the opener has stopped.
    while (!stopped) {
      auto it = std::min_element(timers.begin(), timers.end(),
                                 [](const Timer& a, const Timer& b) { return a.due < b.due; });
      if (it == timers.end() || it->due > t) break;
      clock = std::max(clock, it->due);
      // The callback is copied, and the timer rescheduled or erased, before the call, because the
      // callback may add timers and so invalidate it.
      auto fn = it->fn;
      if (it->interval > 0) it->due += it->interval;
      else timers.erase(it);
      fn();
    }
    // Leaves the clock at t unless a callback stopped the loop, in which case the clock keeps the
    // time the stop came.
    if (!stopped) clock = std::max(clock, t);
  }
  // True once the inner bundle at its default path was opened without the activation or
  // new-instance flags.
  bool launched() const { return std::count(events.begin(), events.end(), "open inner") > 0; }
  bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

// One platform and one Opener built on it; start passes the command line to did_finish_launching.
struct Rig {
  FakePlatform p;
  Opener o{p, kId};
  void start(std::vector<std::string> args = {}) { o.did_finish_launching(args); }
};

// ---- start-up ----------------------------------------------------------------------------------

struct StartCase {
  const char* name;
  // runs means the lock is held until a quit is sent. own means no foreign bundle is listed as
  // running. installed means the bundle lies under the home Applications folder. attach means
  // --attach is passed.
  bool runs, own, installed, attach;
  std::string reply_version;  // what the running copy says
  std::vector<std::string> events;
  // watch says whether the opener keeps timers for its check; handing_over is what handing_over()
  // reports afterwards.
  bool watch, handing_over;
};

TEST(OpenerStart, Table) {
  // For example, a foreign copy is replaced when this bundle is not installed but is sent the
  // settings request when it is. A running own copy of another version is quit and relaunched even
  // with --attach.
  const std::vector<StartCase> cases = {
      {"nothing runs, attach", false, true, false, true, "", {"stop"}, false, false},
      {"nothing runs", false, true, false, false, "", {"open inner"}, true, false},
      {"foreign, not installed", true, false, false, false, "", {"quit/1024", "open inner"}, true, false},
      {"foreign, installed", true, false, true, false, "", {"show_settings/256", "stop"}, false, true},
      {"foreign, attach", true, false, false, true, "", {"stop"}, false, true},
      {"foreign, installed, attach", true, false, true, true, "", {"stop"}, false, true},
      {"own, other version", true, true, false, false, "1.1.9", {"status/1024", "quit/1024", "open inner"}, true, false},
      {"own, other version, attach", true, true, false, true, "1.1.9", {"status/1024", "quit/1024", "open inner"}, true, false},
      {"own, same version", true, true, false, false, "1.2.0", {"status/1024", "show_settings/256"}, true, false},
      {"own, same version, attach", true, true, false, true, "1.2.0", {"status/1024"}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    // A running copy lets go of the lock when asked to quit.
    r.p.held = [&](double) { return c.runs && !r.p.has("quit/1024"); };
    r.p.status_reply = "{\"ok\": true, \"version\": \"" + c.reply_version + "\"}";
    if (c.runs && !c.own) r.p.running = {"/elsewhere/Voxtrel.app"};
    if (c.installed) r.p.bundle = "/home/u/Applications/Voxtrel.app";
    std::vector<std::string> args = {"-psn_0_1"};
    if (c.attach) args.push_back("--attach");
    r.o.did_finish_launching(args);
    std::vector<std::string> want = c.events;
    // Installed rows expect the inner bundle under the installed path, which open_bundle prints in
    // full.
    if (c.installed) {
      for (auto& e : want)
        if (e == "open inner") e = "open /home/u/Applications/Voxtrel.app/Contents/Library/Voxtrel.app";
    }
    EXPECT_EQ(r.p.events, want);
    EXPECT_EQ(!r.p.timers.empty(), c.watch);
    EXPECT_EQ(r.o.handing_over(), c.handing_over);
    // Both notifications are observed and the menu is set in every row, whatever the start-up
    // path.
    EXPECT_EQ(r.p.observed, (std::vector<std::string>{"app.voxtrel.Voxtrel.quitting", "app.voxtrel.Voxtrel.showAbout"}));
    ASSERT_TRUE(r.p.menu.has_value());
  }
}

TEST(OpenerStart, QuitWaitsForTheLockAtMostFortyProbes) {
  // With 0.35 s the lock frees at the fifth probe. With 100 s it never frees, and the opener
  // launches once its probes run out.
  for (double release_after : {0.35, 100.0}) {
    SCOPED_TRACE(release_after);
    Rig r;
    r.p.running = {"/elsewhere/Voxtrel.app"};  // a foreign copy, not installed: replaced
    double start = r.p.clock;
    // The lock is held from the start-up probe until release_after seconds later. The probes are
    // 0.1 s apart because the sleeps move the clock.
    r.p.held = [&](double t) { return t < start + release_after; };
    r.start();
    ASSERT_TRUE(r.p.launched());
    if (release_after < 4) {
      EXPECT_NEAR(r.p.clock - start, 0.4, 1e-9);  // probes at 0, 0.1, 0.2, 0.3, 0.4
    } else {
      EXPECT_EQ(r.p.probes, 1 + 40);  // the start-up probe, then 40 probes 0.1 s apart
      EXPECT_NEAR(r.p.clock - start, 4.0, 1e-9);
    }
  }
}

TEST(OpenerStart, VersionComparison) {
  struct Case {
    std::optional<std::string> own;
    std::optional<std::string> reply;
    bool asks, differs;
  };
  // 70 bytes, longer than the 63 bytes the own version is cut to.
  const std::string long_own(70, 'v');
  // asks means a status command is sent. differs means the running copy is quit and the inner
  // bundle opened, which happens only for a reply whose quoted version differs from the own
  // version.
  const std::vector<Case> cases = {
      {std::nullopt, "{\"version\": \"9\"}", false, false},  // no own version: no status request
      {"", "{\"version\": \"9\"}", false, false},
      {"1.2.0", std::nullopt, true, false},                    // a failed command agrees
      {"1.2.0", "{\"ok\": true}", true, false},                // a reply without a version agrees
      {"1.2.0", "{\"version\" 1.2.0}", true, false},           // no quotes after the key
      {"1.2.0", "{\"version\": \"\"}", true, true},            // an empty version differs
      {"1.2.0", "{\"version\":\"1.2.0\",\"x\":1}", true, false},
      {"1.2.0", "{\"version\": \"1.2.0 \"}", true, true},
      {long_own, "{\"version\": \"" + long_own.substr(0, 63) + "\"}", true, false},  // own cut to 63 bytes
      {long_own, "{\"version\": \"" + long_own + "\"}", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.value_or("<failed>"));
    Rig r;
    r.p.launch_version = c.own;
    r.p.status_reply = c.reply;
    // The lock is held until the quit, so a copy with a differing version can be replaced.
    r.p.held = [&](double) { return !r.p.has("quit/1024"); };
    // With --attach, a matching version sends only status, so the quit and the launch depend on
    // the comparison alone.
    r.start({"--attach"});
    bool asked_status = r.p.has("status/1024");
    EXPECT_EQ(asked_status, c.asks);
    EXPECT_EQ(r.p.has("quit/1024"), c.differs);
    EXPECT_EQ(r.p.launched(), c.differs);
  }
}

TEST(OpenerStart, OwnCopyFoundAmongRunningApplicationsByResolvedPath) {
  Rig r;
  r.p.held = [](double) { return true; };
  r.p.links["/link/Voxtrel.app"] = kInner;
  // The first bundle resolves to itself and is not the inner one; the second resolves to the inner
  // one. So the running copy is the own copy: it is asked for its status and settings, and the
  // opener stays.
  r.p.running = {"/other/Voxtrel.app", "/link/Voxtrel.app"};
  r.start();
  EXPECT_EQ(r.p.events, (std::vector<std::string>{"status/1024", "show_settings/256"}));
  EXPECT_FALSE(r.p.stopped);
}

TEST(OpenerStart, InstalledMeansUnderAnApplicationsFolder) {
  struct Case {
    const char* bundle;
    bool installed;
  };
  // A bundle counts as installed directly in /Applications or in the home folder's Applications
  // folder. A similar folder name or another Applications folder does not count.
  for (auto c : {Case{"/Applications/Voxtrel.app", true}, Case{"/home/u/Applications/Voxtrel.app", true},
                 Case{"/home/u/ApplicationsX/Voxtrel.app", false}, Case{"/opt/Applications/Voxtrel.app", false},
                 Case{"/home/u/Downloads/Voxtrel.app", false}}) {
    SCOPED_TRACE(c.bundle);
    Rig r;
    r.p.bundle = c.bundle;
    EXPECT_EQ(r.o.installed(), c.installed);
  }
  // installed() goes by the resolved path.
  Rig r;
  r.p.bundle = "/link/Voxtrel.app";
  r.p.links["/link/Voxtrel.app"] = "/Applications/Voxtrel.app";
  EXPECT_TRUE(r.o.installed());
}

// ---- the check ---------------------------------------------------------------------------------

TEST(OpenerCheck, GraceAndGoneTimings) {
  Rig r;
  double t0 = r.p.clock;
  r.start();  // nothing runs: launched, grace until t0 + 25
  ASSERT_TRUE(r.p.launched());
  EXPECT_DOUBLE_EQ(r.o.grace_until(), t0 + 25);
  // Before the grace period ends, a missing lock is not counted, so gone_since stays 0.
  r.p.run_until(t0 + 24.5);
  EXPECT_FALSE(r.p.stopped);
  EXPECT_EQ(r.o.gone_since(), 0);
  r.p.run_until(t0 + 25);  // first tick at or after the grace: found gone
  EXPECT_DOUBLE_EQ(r.o.gone_since(), t0 + 25);
  // Ticks fall on whole seconds after t0, so at 26.5 the copy has been gone for 1.5 s and the
  // opener stays.
  r.p.run_until(t0 + 26.5);
  EXPECT_FALSE(r.p.stopped);
  r.p.run_until(t0 + 27);  // two seconds after the first gone tick
  EXPECT_TRUE(r.p.stopped);
  // The stop comes at the tick two seconds after the copy was first found gone.
  EXPECT_DOUBLE_EQ(r.p.clock, t0 + 27);
  // Stopping because the copy is gone is not a hand-over.
  EXPECT_FALSE(r.o.handing_over());
}

TEST(OpenerCheck, AReturningCopyResetsGone) {
  Rig r;
  double t0 = r.p.clock;
  r.start();
  // From here on the lock is held only from t0 + 26 up to t0 + 27.
  r.p.held = [&](double t) { return t >= t0 + 26 && t < t0 + 27; };
  r.p.run_until(t0 + 28);
  EXPECT_FALSE(r.p.stopped);  // gone at 25, back at 26, gone again at 27
  // The tick at 26 found the lock held, so gone was cleared. It starts anew at 27, and the stop
  // comes at 29.
  EXPECT_DOUBLE_EQ(r.o.gone_since(), t0 + 27);
  r.p.run_until(t0 + 29);
  EXPECT_TRUE(r.p.stopped);
}

TEST(OpenerCheck, DiesWithoutNoticeAfterAttach) {
  Rig r;
  double t0 = r.p.clock;
  // The attached copy dies at 5.5 s without any quitting notice.
  r.p.held = [&](double t) { return t < t0 + 5.5; };
  r.start({"--attach"});
  EXPECT_EQ(r.o.grace_until(), 0);  // launched nothing
  r.p.run_until(t0 + 7.9);
  EXPECT_FALSE(r.p.stopped);
  r.p.run_until(t0 + 8);  // gone found at 6, quits at 8
  EXPECT_TRUE(r.p.stopped);
  // The opener ends on its own check and sends no quit.
  EXPECT_FALSE(r.p.has("quit/1024"));
}

TEST(OpenerCheck, AForeignCopyTakingTheLockHandsOverSilently) {
  Rig r;
  double t0 = r.p.clock;
  // The lock is free at start-up, so the inner bundle is launched; from 3.5 s on, another copy
  // holds it.
  r.p.held = [&](double t) { return t >= t0 + 3.5; };
  r.start();
  // Set after start, so only the check sees the foreign bundle.
  r.p.running = {"/elsewhere/Voxtrel.app"};
  r.p.events.clear();
  r.p.run_until(t0 + 10);
  EXPECT_EQ(r.p.events, (std::vector<std::string>{"stop"}));  // no settings request, no quit
  // The opener stops at the first tick after 3.5 s and sends nothing to either copy.
  EXPECT_DOUBLE_EQ(r.p.clock, t0 + 4);
  EXPECT_TRUE(r.o.handing_over());
}

// ---- yield -------------------------------------------------------------------------------------

TEST(OpenerYield, ActiveAtStartYieldsOnce) {
  Rig r;
  // The opener is active when it finishes launching, so it hides at once and yield_until is 0,
  // leaving no yield window.
  r.p.active = true;
  double t0 = r.p.clock;
  r.start();
  EXPECT_EQ(r.o.yield_until(), 0);
  EXPECT_EQ(r.p.events.back(), "hide");
  // A one-shot timer unhides the opener, without activating it, between 0.1 s and 0.15 s later.
  r.p.run_until(t0 + 0.1);
  EXPECT_EQ(r.p.events.back(), "hide");
  r.p.run_until(t0 + 0.15);
  EXPECT_EQ(r.p.events.back(), "unhide");
  // A later activation does not hide the opener again.
  r.o.did_become_active();
  EXPECT_EQ(std::count(r.p.events.begin(), r.p.events.end(), "hide"), 1);
}

TEST(OpenerYield, FirstActivationWithinThreeSeconds) {
  // The first activation hides the opener only if it comes before yield_until, which is 3 s after
  // start; a second activation never hides it.
  for (double when : {2.9, 3.0}) {
    SCOPED_TRACE(when);
    Rig r;
    double t0 = r.p.clock;
    r.start();
    EXPECT_DOUBLE_EQ(r.o.yield_until(), t0 + 3);
    r.p.clock = t0 + when;
    r.o.did_become_active();
    r.o.did_become_active();
    EXPECT_EQ(std::count(r.p.events.begin(), r.p.events.end(), "hide"), when < 3 ? 1 : 0);
  }
}

// ---- reopen and version switch -----------------------------------------------------------------

TEST(OpenerReopen, NewVersionOnDiskSwitches) {
  Rig r;
  // The lock is held at start-up with --attach, so the opener attaches to a running copy and keeps
  // watching.
  r.p.held = [](double) { return true; };
  r.start({"--attach"});
  ASSERT_FALSE(r.p.stopped);
  r.p.events.clear();
  // Later reads of the bundle's version now differ from the launch version.
  r.p.disk_version = "1.3.0";
  // The running copy lets go of the lock at the quit command's first probe.
  r.p.held = [&](double) { return !r.p.has("quit/1024"); };
  // should_handle_reopen returns false when it switches. It quits the running copy, opens this
  // bundle again as a new active instance and stops, handing over.
  EXPECT_FALSE(r.o.should_handle_reopen());
  EXPECT_EQ(r.p.events, (std::vector<std::string>{"quit/1024", "open self active new", "stop"}));
  EXPECT_TRUE(r.o.handing_over());
}

TEST(OpenerReopen, BringsUpOtherwise) {
  struct Case {
    const char* name;
    std::optional<std::string> launch, disk;
    bool runs, own;
    std::vector<std::string> events;
  };
  // Only a readable disk version that differs from a known launch version switches. Otherwise a
  // running copy is asked for its settings, a foreign copy is then left to run alone, and a lock
  // that nobody holds leads to a launch.
  const std::vector<Case> cases = {
      {"same version, own copy", "1.2.0", "1.2.0", true, true, {"show_settings/256"}},
      {"same version, nothing runs", "1.2.0", "1.2.0", false, true, {"open inner"}},
      {"same version, foreign copy", "1.2.0", "1.2.0", true, false, {"show_settings/256", "stop"}},
      // A version that cannot be read is no new version: the running copy is brought up.
      {"unreadable on disk", "1.2.0", "<unreadable>", true, true, {"show_settings/256"}},
      {"no own version", std::nullopt, "2.0", true, true, {"show_settings/256"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r2;
    r2.p.launch_version = c.launch;
    // The lock is held at start-up, so nothing is launched then.
    r2.p.held = [](double) { return true; };
    r2.start();
    r2.p.events.clear();
    r2.p.disk_version = c.disk;
    r2.p.held = [&](double) { return c.runs; };
    if (!c.own) r2.p.running = {"/elsewhere/Voxtrel.app"};
    r2.o.should_handle_reopen();
    EXPECT_EQ(r2.p.events, c.events);
  }
}

// ---- the quitting notice -----------------------------------------------------------------------

TEST(OpenerNotice, QuittingFromOwnPathOnceTheLockIsFree) {
  Rig r;
  r.p.held = [](double) { return true; };
  r.start({"--attach"});
  double t = r.p.clock;
  // The running copy lets go of the lock 0.25 s after the notice.
  r.p.held = [&](double now) { return now < t + 0.25; };
  r.p.events.clear();
  // The notice's object is a link to the inner bundle, and it counts once resolved.
  r.p.links["/link/inner"] = kInner;
  r.o.notification("app.voxtrel.Voxtrel.quitting", std::string("/link/inner"));
  EXPECT_EQ(r.p.events, (std::vector<std::string>{"stop"}));  // no quit command
  EXPECT_TRUE(r.o.handing_over());
  // Probes 0.1 s apart find the lock free at 0.3 s, and the opener then stops without a quit
  // command.
  EXPECT_NEAR(r.p.clock - t, 0.3, 1e-9);
}

TEST(OpenerNotice, QuittingWhileTheLockStaysHeldIsIgnored) {
  Rig r;
  r.p.held = [](double) { return true; };
  r.start({"--attach"});
  double t = r.p.clock;
  r.p.events.clear();
  // The lock never frees. After 4 s of probing, the notice is dropped with one log line and the
  // opener keeps running.
  r.o.notification("app.voxtrel.Voxtrel.quitting", std::string(kInner));
  EXPECT_TRUE(r.p.events.empty());
  EXPECT_FALSE(r.p.stopped);
  EXPECT_NEAR(r.p.clock - t, 4.0, 1e-9);
  ASSERT_EQ(r.p.logs.size(), 1u);
}

TEST(OpenerNotice, TheReplacedCopysNoticeIsNotAboutTheNewOne) {
  Rig r;
  // An older running copy is quit at start-up, and the inner bundle is relaunched.
  r.p.status_reply = "{\"version\": \"1.1.0\"}";
  r.p.held = [&](double) { return !r.p.has("quit/1024"); };
  r.start();
  ASSERT_TRUE(r.p.launched());
  // The old copy's notice is read after the launch, before the new copy holds the lock.
  r.o.notification("app.voxtrel.Voxtrel.quitting", std::string(kInner));
  // The lock is already free here, yet this notice does not stop the opener.
  EXPECT_FALSE(r.p.stopped);
  // The new copy's own notice later is believed.
  r.o.notification("app.voxtrel.Voxtrel.quitting", std::string(kInner));
  EXPECT_TRUE(r.p.stopped);
  EXPECT_TRUE(r.o.handing_over());
}

TEST(OpenerNotice, OtherObjectsAreIgnoredWithoutProbing) {
  // A notice naming another bundle, an empty object or no object, and a notice under another name,
  // are all dropped before any lock probe.
  for (std::optional<std::string> object : {std::optional<std::string>("/elsewhere/Voxtrel.app"),
                                            std::optional<std::string>(""), std::optional<std::string>()}) {
    Rig r;
    r.start();
    int probes = r.p.probes;
    r.o.notification("app.voxtrel.Voxtrel.quitting", object);
    r.o.notification("app.voxtrel.Other.quitting", std::string(kInner));
    EXPECT_EQ(r.p.probes, probes);
    EXPECT_FALSE(r.p.stopped);
  }
}

TEST(OpenerNotice, ShowAbout) {
  Rig r;
  r.start();
  r.p.disk_version = "1.4.0";
  // The about panel takes the name, the bundle's version read at that moment, an empty build and a
  // notice carrying current_year; the opener then activates.
  r.o.notification("app.voxtrel.Voxtrel.showAbout", std::nullopt);
  ASSERT_TRUE(r.p.about.has_value());
  EXPECT_EQ(r.p.about->name, "Voxtrel");
  EXPECT_EQ(r.p.about->version, "1.4.0");  // the version on disk, read afresh
  EXPECT_EQ(r.p.about->build, "");
  EXPECT_NE(r.p.about->notice.find("2031"), std::string::npos);
  EXPECT_EQ(r.p.events.back(), "activate");
}

// ---- launching: quarantine ---------------------------------------------------------------------

TEST(OpenerLaunch, QuarantineIsLiftedOnlyFromAValidSeal) {
  struct Case {
    Quarantine q;
    bool seal;
    std::vector<std::string> events;
  };
  const std::string lift = std::string("unquarantine ") + kInner;
  // Absent quarantine skips the seal check. Present or unreadable quarantine is lifted from the
  // inner bundle only when its seal is valid, and the launch follows in every row.
  for (const auto& c : std::vector<Case>{{Quarantine::kAbsent, true, {"open inner"}},
                                         {Quarantine::kPresent, true, {"seal?", lift, "open inner"}},
                                         {Quarantine::kPresent, false, {"seal?", "open inner"}},
                                         {Quarantine::kUnreadable, true, {"seal?", lift, "open inner"}},
                                         {Quarantine::kUnreadable, false, {"seal?", "open inner"}}}) {
    Rig r;
    r.p.quarantine = c.q;
    r.p.seal_ok = c.seal;
    r.start();
    EXPECT_EQ(r.p.events, c.events);
  }
}

// ---- menus and termination ---------------------------------------------------------------------

TEST(OpenerMenu, ApplicationMenuAsData) {
  // The menu has five items: about, settings with a comma as its key, check for updates, a
  // separator, and quit with q, aimed at the application.
  const Menu& m = application_menu();
  EXPECT_EQ(m.title, "Voxtrel");
  ASSERT_EQ(m.items.size(), 5u);
  EXPECT_EQ(m.items[0].title, "关于Voxtrel");
  EXPECT_EQ(m.items[1].title, "设置\u2026");
  EXPECT_EQ(m.items[1].key, ",");
  EXPECT_EQ(m.items[2].title, "检查更新\u2026");
  EXPECT_TRUE(m.items[3].separator);
  EXPECT_EQ(m.items[4].title, "退出Voxtrel");
  EXPECT_EQ(m.items[4].key, "q");
  EXPECT_EQ(m.items[4].target, Target::kApplication);
}

TEST(OpenerMenu, DockMenuIsMadeOnce) {
  Rig r;
  // dock_menu returns the same object each time, holding one settings item.
  const Menu* first = &r.o.dock_menu();
  EXPECT_EQ(first, &r.o.dock_menu());
  ASSERT_EQ(first->items.size(), 1u);
  EXPECT_EQ(first->items[0].title, "设置…");
  EXPECT_EQ(first->items[0].action, Action::kOpenSettings);
}

TEST(OpenerMenu, ActionsAndQuit) {
  Rig r;
  r.p.held = [](double) { return true; };
  r.start({"--attach"});
  r.p.events.clear();
  r.o.perform(Action::kCheckForUpdates);
  r.o.perform(Action::kOpenSettings);
  // Each action sends its command to the running copy, recorded with size 256.
  EXPECT_EQ(r.p.events, (std::vector<std::string>{"check_updates_ui/256", "show_settings/256"}));
  r.p.events.clear();
  // Quitting from the menu asks the own inner application to quit and waits for the lock.
  r.p.held = [&](double) { return !r.p.has("quit/1024"); };
  r.o.perform(Action::kTerminate);
  // The own copy is asked to quit, the lock frees and the opener stops.
  EXPECT_EQ(r.p.events, (std::vector<std::string>{"quit/1024", "stop"}));
  // Nothing more happens once quit.
  r.p.events.clear();
  // After quitting, actions, the check, reopen and notifications all do nothing.
  r.o.perform(Action::kOpenSettings);
  r.o.check();
  r.o.should_handle_reopen();
  r.o.notification("app.voxtrel.Voxtrel.showAbout", std::nullopt);
  EXPECT_TRUE(r.p.events.empty());
}

TEST(OpenerMenu, QuitLeavesAForeignCopyAlone) {
  Rig r;
  r.p.held = [](double) { return true; };
  r.start({"--attach"});
  // A foreign bundle is listed as running, so quit sends nothing and only stops.
  r.p.running = {"/elsewhere/Voxtrel.app"};
  r.p.events.clear();
  r.o.quit();
  EXPECT_EQ(r.p.events, (std::vector<std::string>{"stop"}));
}

}  // namespace
}  // namespace vx::opener
