/*
 * Carries out every decision of the opener over the Platform interface. At start-up,
 * did_finish_launching probes the lock, checks whose copy holds it and compares versions. It then
 * launches the inner bundle, defers to a foreign copy or replaces a running one, and schedules
 * check every second. check, notification, should_handle_reopen, perform and did_become_active are
 * the later entry points, and each returns at once after done_ is set. quit is the one place that
 * sets done_ and stops the loop. handing_over_ decides whether quitting also asks the own inner
 * application to quit, and grace_until_ with gone_since_ times the exit once that application is
 * gone.
 */
#include "opener.hpp"

#include <utility>

#include "voxtrel_control.h"

namespace vx::opener {

const Menu& application_menu() {
  // Built once on the first call as a function-local static and returned by reference, so every
  // caller sees the same menu.
  static const Menu menu{"Voxtrel",
                         {{"关于Voxtrel", Action::kShowAbout, "", Target::kOpener, false},
                          {"设置…", Action::kOpenSettings, ",", Target::kOpener, false},
                          {"检查更新…", Action::kCheckForUpdates, "", Target::kOpener, false},
                          {"", Action::kShowAbout, "", Target::kOpener, true},
                          {"退出Voxtrel", Action::kTerminate, "q", Target::kApplication, false}}};
  return menu;
}

std::string about_notice(int year) { return "© " + std::to_string(year) + " Voxtrel 版权所有"; }

Opener::Opener(Platform& platform, std::string inner_id)
    : p_(platform), inner_id_(std::move(inner_id)) {}

std::string Opener::inner_path() {
  std::string bundle = p_.bundle_path();
  // Adds exactly one slash: "/x/Voxtrel.app" becomes
  // "/x/Voxtrel.app/Contents/Library/Voxtrel.app", and an empty bundle path gives
  // "/Contents/Library/Voxtrel.app".
  if (bundle.empty() || bundle.back() != '/') bundle += '/';
  return bundle + kInnerComponent;
}

bool Opener::inner_running() { return p_.copy_running(p_.home()); }

bool Opener::inner_is_mine() {
  std::string mine = p_.resolve(inner_path());
  auto running = p_.running_applications(inner_id_);
  // A lock holder that runs under no application with the inner identifier counts as ours.
  if (running.empty()) return true;
  for (const auto& bundle : running) {
    // Resolved paths are compared, so a copy reached through a symbolic link still matches the
    // inner bundle it points to.
    if (p_.resolve(bundle) == mine) return true;
  }
  return false;
}

bool Opener::installed() {
  // The resolved path is tested, so a link placed in /Applications counts by where it points; home
  // gains a trailing slash, making "/home/u" the prefix "/home/u/Applications/".
  std::string path = p_.resolve(p_.bundle_path());
  std::string home = p_.home();
  if (home.empty() || home.back() != '/') home += '/';
  auto starts = [&](const std::string& prefix) {
    return path.compare(0, prefix.size(), prefix) == 0;
  };
  return starts("/Applications/") || starts(home + "Applications/");
}

std::optional<std::string> Opener::version_on_disk() { return p_.short_version(p_.bundle_path()); }

void Opener::show_about() {
  p_.activate();
  p_.show_about({"Voxtrel", version_on_disk().value_or(""), "", about_notice(p_.current_year())});
}

void Opener::check_for_updates() {
  // The reply is not looked at; a failed send changes nothing here.
  p_.send_command(p_.home(), VX_CMD_CHECK_UPDATES_UI, kUpdatesReply);
}

void Opener::ask_to_show_settings() {
  p_.send_command(p_.home(), VX_CMD_SHOW_SETTINGS, kSettingsReply);
}

bool Opener::wait_for_release() {
  // Blocks for at most 40 probes 0.1 s apart, about 4 s, and returns true at the first probe that
  // finds the lock free.
  for (int i = 0; i < kQuitProbes; ++i) {
    if (!inner_running()) return true;
    p_.sleep(kProbeInterval);
  }
  return false;
}

void Opener::ask_inner_to_quit_and_wait() {
  p_.send_command(p_.home(), VX_CMD_QUIT, kQuitReply);
  wait_for_release();
}

void Opener::launch_inner() {
  std::string inner = inner_path();
  // The quarantine mark is lifted only from a bundle whose seal our own key made and whose every
  // file is as sealed; otherwise it stays for the system's own check.
  if (p_.read_quarantine(inner) != Quarantine::kAbsent && p_.seal_valid(inner)) {
    p_.remove_quarantine(inner);
  }
  p_.open_bundle(inner, /*activate=*/false, /*new_instance=*/false);
  // For 25 s after a launch, check does not start counting the copy as gone while the new one is
  // still coming up.
  grace_until_ = p_.now() + kGraceSeconds;
}

void Opener::hand_over() {
  ask_to_show_settings();
  handing_over_ = true;
  quit();
}

void Opener::bring_up() {
  if (inner_running()) {
    if (inner_is_mine()) {
      ask_to_show_settings();
    } else {
      hand_over();
    }
  } else {
    launch_inner();
  }
}

void Opener::switch_to_new_version() {
  // Only the own running copy is asked to quit. handing_over_ then keeps quit from asking a second
  // time, and new_instance starts a fresh opener from the bundle now on disk.
  if (inner_running() && inner_is_mine()) ask_inner_to_quit_and_wait();
  handing_over_ = true;
  p_.open_bundle(p_.bundle_path(), /*activate=*/true, /*new_instance=*/true);
  quit();
}

void Opener::install_menu() { p_.set_main_menu(application_menu()); }

bool Opener::versions_differ() {
  // An empty own version, no reply, or a reply without a version all count as no difference, so no
  // running copy is replaced.
  std::string own = launched_version_.substr(0, kVersionMax);
  if (own.empty()) return false;
  auto reply = p_.send_command(p_.home(), VX_CMD_STATUS, kStatusReply);
  if (!reply) return false;
  const char* value = nullptr;
  std::size_t length = 0;
  if (!reply_version(reply->c_str(), &value, &length)) return false;
  return std::string(value, length) != own;
}

void Opener::watch() {
  timer_ = true;
  p_.every(kCheckInterval, [this] { check(); });
  // Gives the focus back at most once, and only within 3 s of watching starting.
  yield_until_ = p_.now() + kYieldSeconds;
  if (p_.is_active()) yield_to_previous();
}

void Opener::did_finish_launching(const std::vector<std::string>& args) {
  if (done_) return;
  launched_version_ = p_.short_version(p_.bundle_path()).value_or("");
  bool attach = false;
  for (const auto& a : args) attach = attach || a == kAttachFlag;
  install_menu();
  // Observation starts before the decision, so a quitting notice posted while a copy is replaced
  // below is already delivered.
  p_.observe(inner_id_ + kQuittingSuffix);
  p_.observe(inner_id_ + kShowAboutSuffix);

  if (!inner_running()) {
    if (attach) {
      quit();
      return;
    }
    launch_inner();
  } else if (!inner_is_mine()) {
    // With --attach, or when this opener is the installed one, it defers to the foreign copy and
    // asks for settings only when not attaching.
    if (attach || installed()) {
      if (!attach) ask_to_show_settings();
      handing_over_ = true;
      quit();
      return;
    }
    ask_inner_to_quit_and_wait();
    launch_inner();
  } else if (versions_differ()) {
    ask_inner_to_quit_and_wait();
    // The copy we replaced posts its quitting notice as it goes, and it is read only after the
    // new copy has been launched: that one notice is not about the new copy.
    stale_notice_ = true;
    launch_inner();
  } else if (!attach) {
    ask_to_show_settings();
  }
  if (!done_) watch();
}

void Opener::did_become_active() {
  if (done_) return;
  if (p_.now() < yield_until_) yield_to_previous();
}

void Opener::yield_to_previous() {
  yield_until_ = 0;
  p_.hide();
  p_.after(kUnhideDelay, [this] {
    if (!done_) p_.unhide_without_activation();
  });
}

void Opener::check() {
  if (done_) return;
  double now = p_.now();
  if (inner_running()) {
    gone_since_ = 0;
    if (inner_is_mine()) return;
    handing_over_ = true;
    quit();
    return;
  }
  // Example once the grace has passed: the first check without the lock at 100 s sets gone_since_
  // = 100; the check at 101 s waits, and the one at 102 s quits.
  if (now < grace_until_) return;
  if (gone_since_ == 0) {
    gone_since_ = now;
  } else if (now - gone_since_ >= kGoneSeconds) {
    quit();
  }
}

void Opener::notification(const std::string& name, const std::optional<std::string>& object) {
  if (done_) return;
  if (name == inner_id_ + kQuittingSuffix) {
    inner_quitting(object);
  } else if (name == inner_id_ + kShowAboutSuffix) {
    show_about();
  }
}

void Opener::inner_quitting(const std::optional<std::string>& object) {
  std::string path = object.value_or("");
  // A nullopt object becomes the empty path, and it is heeded only when it resolves to the same
  // path as the own inner bundle.
  if (p_.resolve(path) != p_.resolve(inner_path())) return;
  if (stale_notice_) {
    stale_notice_ = false;
    p_.log("这是被替换的旧副本的退出通知，不予理会");
    return;
  }
  // Anyone may post the notice: it is believed only once the lock has been let go.
  if (!wait_for_release()) {
    p_.log("收到内层应用退出的通知，但它仍持有锁，不予理会");
    return;
  }
  handing_over_ = true;
  quit();
}

bool Opener::should_handle_reopen() {
  if (done_) return false;
  if (!launched_version_.empty()) {
    // A version that cannot be read is no new version.
    auto disk = version_on_disk();
    // Only a readable version that differs from the one read at launch triggers the switch;
    // otherwise the inner application is brought up.
    if (disk && *disk != launched_version_) {
      switch_to_new_version();
      return false;
    }
  }
  bring_up();
  return false;
}

const Menu& Opener::dock_menu() {
  if (!dock_menu_) {
    dock_menu_ = Menu{"", {{"设置…", Action::kOpenSettings, "", Target::kOpener, false}}};
  }
  return *dock_menu_;
}

void Opener::perform(Action action) {
  if (done_) return;
  switch (action) {
    case Action::kShowAbout: show_about(); break;
    case Action::kOpenSettings: bring_up(); break;
    case Action::kCheckForUpdates: check_for_updates(); break;
    case Action::kTerminate: quit(); break;
  }
}

void Opener::should_terminate() {
  if (!handing_over_ && inner_running() && inner_is_mine()) ask_inner_to_quit_and_wait();
}

void Opener::quit() {
  if (done_) return;
  // should_terminate runs before done_ is set, and the guard above makes every later quit do
  // nothing.
  should_terminate();
  done_ = true;
  p_.stop();
}

}  // namespace vx::opener
