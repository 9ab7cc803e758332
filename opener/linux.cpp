/*
 * Supplies the opener's Linux layer. It finds bundles from executable paths of the form
 * …/Contents/MacOS/<name> and reads their Info.plist through plist. It checks their seals, strips
 * quarantine attributes and spawns their executables. A single-threaded loop in run repeats three
 * steps until running_ is cleared: it drains the session bus, fires due timers, then polls the
 * per-process request socket and the bus descriptor. Socket requests and observed D-Bus signals
 * become calls on opener_, for reopen, menu actions and notifications. The bus is connected on the
 * first observe and dropped when it disconnects; the destructor closes and unlinks the socket.
 */
#include "linux.hpp"

#include <dbus/dbus.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include "opener_signing_key.hpp"
#include "plist.hpp"
#include "seal.hpp"
#include "voxtrel_control.h"

extern char** environ;

namespace vx::opener {
namespace {

// Quarantine is kept in the user extended-attribute namespace under this name, read and removed
// with the l-variants so a symbolic link's own attributes are used.
constexpr const char* kQuarantineAttr = "user.com.apple.quarantine";
constexpr const char* kDataDir = "/Library/Application Support/Voxtrel";
// The suffix the kernel appends to a /proc exe link whose file was removed or replaced since the
// process started.
constexpr const char* kDeleted = " (deleted)";
// A request longer than this without a line feed is answered as not being one line.
constexpr std::size_t kRequestMax = 512;
// Receive timeout per recv on a client connection, so a silent client holds the single-threaded
// loop only about a second at a time.
constexpr int kClientTimeoutSeconds = 1;
// Most descriptors nftw may hold open while walking a bundle.
constexpr int kWalkFds = 32;

// Example: "/a/b/c" gives "/a/b"; a name with no '/' gives an empty string.
std::string parent(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Example: "/a/b/c" gives "c"; a name with no '/' comes back whole.
std::string base(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// readlink does not add a terminator, and a result that fills the buffer may be cut, so both that
// and an empty or failed read count as unknown.
std::optional<std::string> read_link(const std::string& path) {
  char buf[PATH_MAX];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
  std::string out(buf, static_cast<std::size_t>(n));
  // An executable replaced on disk since it started still names its old path.
  if (out.size() > std::strlen(kDeleted) &&
      out.compare(out.size() - std::strlen(kDeleted), std::string::npos, kDeleted) == 0)
    out.resize(out.size() - std::strlen(kDeleted));
  return out;
}

// The bundle an executable at …/X/Contents/MacOS/<name> belongs to.
std::optional<std::string> bundle_of(const std::string& exe) {
  // Example: "/opt/X.app/Contents/MacOS/run" gives "/opt/X.app"; "/Contents/MacOS/run" leaves an
  // empty bundle and gives nothing.
  std::string macos = parent(exe);
  std::string contents = parent(macos);
  if (base(macos) != "MacOS" || base(contents) != "Contents") return std::nullopt;
  std::string bundle = parent(contents);
  if (bundle.empty()) return std::nullopt;
  return bundle;
}

// The executable a bundle names: a plain file name in Contents/MacOS.
std::optional<std::string> bundle_executable(const std::string& bundle) {
  auto name = plist::string_value(bundle + "/Contents/Info.plist", "CFBundleExecutable");
  // Rejecting '/', ".", ".." and NUL keeps the joined path inside Contents/MacOS.
  if (!name || name->empty() || *name == "." || *name == ".." ||
      name->find('/') != std::string::npos || name->find('\0') != std::string::npos)
    return std::nullopt;
  return *name;
}

// nftw callback: a failure on one entry is ignored and 0 keeps the walk going.
int remove_one(const char* path, const struct stat*, int, FTW*) {
  lremovexattr(path, kQuarantineAttr);
  return 0;
}

// Retries on EINTR and on short writes; any other error or a zero write drops the rest silently.
void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed reader gives EPIPE: SIGPIPE is ignored
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

// The opener's own bundle, from /proc/self/exe; nothing when the executable is not laid out as
// …/Contents/MacOS/<name>.
std::optional<std::string> LinuxPlatform::own_bundle() {
  auto exe = read_link("/proc/self/exe");
  if (!exe) return std::nullopt;
  return bundle_of(*exe);
}

LinuxPlatform::LinuxPlatform(std::string bundle) : bundle_(std::move(bundle)) {}

// The socket path is unlinked only when a listening socket was made, since socket_path_ may be set
// without one.
LinuxPlatform::~LinuxPlatform() {
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (bus_ != nullptr) {
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
  }
}

// Monotonic seconds, so timers are not moved by changes to the wall clock.
double LinuxPlatform::now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Example: 1.25 gives 1 s and 250000000 ns; nanosleep writes the time left back into ts, so an
// interrupted sleep resumes for the remainder.
void LinuxPlatform::sleep(double seconds) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// $HOME when set and non-empty, else the password entry's home folder, else an empty string.
std::string LinuxPlatform::home() {
  const char* h = std::getenv("HOME");
  if (h != nullptr && *h != '\0') return h;
  passwd* pw = getpwuid(getuid());
  return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}

std::optional<std::string> LinuxPlatform::short_version(const std::string& bundle) {
  return plist::string_value(bundle + "/Contents/Info.plist", "CFBundleShortVersionString");
}

// Falls back to the path as given when realpath fails, for instance when it does not exist.
std::string LinuxPlatform::resolve(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out(real);
  std::free(real);
  return out;
}

bool LinuxPlatform::copy_running(const std::string& home) {
  return ::copy_running(home.c_str()) != 0;
}

// The control library's call counts as success only when it returns 1; the reply is cut at its
// first NUL.
std::optional<std::string> LinuxPlatform::send_command(const std::string& home, const char* line,
                                                       std::size_t reply_size) {
  std::string reply(reply_size, '\0');
  if (::send_command(home.c_str(), line, reply.data(), reply.size()) != 1) return std::nullopt;
  reply.resize(std::strlen(reply.c_str()));
  return reply;
}

// Scans /proc for processes of the current real user whose executable sits in a bundle whose
// Info.plist has this identifier and names this executable; each bundle is listed once, in scan
// order.
std::vector<std::string> LinuxPlatform::running_applications(const std::string& bundle_id) {
  std::vector<std::string> out;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return out;
  std::set<std::string> checked;  // bundle and executable name pairs already looked at
  uid_t me = getuid();
  while (dirent* e = readdir(proc)) {
    const char* name = e->d_name;
    // Only all-digit entries are process folders.
    if (*name == '\0' || std::strspn(name, "0123456789") != std::strlen(name)) continue;
    std::string dir = std::string("/proc/") + name;
    struct stat st;
    // The owner of /proc/<pid> is the process's user.
    if (stat(dir.c_str(), &st) != 0 || st.st_uid != me) continue;
    auto exe = read_link(dir + "/exe");
    if (!exe) continue;
    auto bundle = bundle_of(*exe);
    if (!bundle) continue;
    // Several processes of one bundle and executable need only one Info.plist read; the newline
    // joins the pair so two different pairs cannot form the same key.
    if (!checked.insert(*bundle + "\n" + base(*exe)).second) continue;
    auto dict = plist::read_file(*bundle + "/Contents/Info.plist");
    auto is = [&](const char* k, const std::string& v) { return dict->count(k) && dict->at(k) == v; };
    // dict is tested before the lambda dereferences it, so an unreadable Info.plist simply does
    // not match.
    bool ok = dict && is("CFBundleIdentifier", bundle_id) && is("CFBundleExecutable", base(*exe));
    if (ok && std::find(out.begin(), out.end(), *bundle) == out.end()) out.push_back(*bundle);
  }
  closedir(proc);
  return out;
}

Quarantine LinuxPlatform::read_quarantine(const std::string& bundle) {
  // A size query of 0 bytes tells whether the attribute exists without reading it; ENODATA means
  // absent, any other error leaves the state unknown.
  if (lgetxattr(bundle.c_str(), kQuarantineAttr, nullptr, 0) >= 0) return Quarantine::kPresent;
  return errno == ENODATA ? Quarantine::kAbsent : Quarantine::kUnreadable;
}

bool LinuxPlatform::seal_valid(const std::string& bundle) {
  return seal::verify(bundle, kSigningKey);
}

void LinuxPlatform::remove_quarantine(const std::string& bundle) {
  // Physical, on one file system, without changing the working folder; folders before their
  // contents.
  nftw(bundle.c_str(), remove_one, kWalkFds, FTW_PHYS | FTW_MOUNT);
}

// Starts the bundle's executable detached and does not wait for it; failures are only logged.
void LinuxPlatform::open_bundle(const std::string& bundle, bool, bool) {
  auto name = bundle_executable(bundle);
  if (!name) {
    log("无法打开 " + bundle + "：Info.plist 里没有可用的 CFBundleExecutable");
    return;
  }
  std::string exe = bundle + "/Contents/MacOS/" + *name;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // The child gets an empty signal mask and default SIGPIPE and SIGCHLD, whatever this process set
  // for itself.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // SETSID puts the child in a session of its own, apart from the opener's terminal and process
  // group.
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null; output and error are inherited.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  char* argv[] = {exe.data(), nullptr};
  pid_t pid = 0;
  int err = posix_spawn(&pid, exe.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) log("无法启动 " + exe + "：" + std::strerror(err));
}

// Tries once: later calls report only whether that first try succeeded.
bool LinuxPlatform::connect_bus() {
  if (bus_tried_) return bus_ != nullptr;
  bus_tried_ = true;
  // Only a bus named by the session: libdbus would otherwise try to start one of its own.
  std::string address;
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a != nullptr && *a != '\0') {
    address = a;
  } else if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && *run != '\0') {
    std::string path = std::string(run) + "/bus";
    if (access(path.c_str(), F_OK) == 0) address = "unix:path=" + path;
  }
  if (address.empty()) {
    log("没有会话总线，收不到内层应用的通知");
    return false;
  }
  DBusError err;
  dbus_error_init(&err);
  // A private connection, so it can be closed and released here without affecting other users of
  // libdbus in the process.
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
  if (c != nullptr && !dbus_bus_register(c, &err)) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
  }
  if (c == nullptr) {
    log(std::string("无法连接会话总线，收不到内层应用的通知：") + (err.message ? err.message : ""));
    dbus_error_free(&err);
    return false;
  }
  // Without this a lost bus would end the whole process; drain_bus handles disconnection instead.
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  bus_ = c;
  return true;
}

// Example: "org.example.Changed" splits at its last dot into interface "org.example" and member
// "Changed"; a name without a dot is ignored.
void LinuxPlatform::observe(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return;
  std::string iface = name.substr(0, dot), member = name.substr(dot + 1);
  // The names are the build's own; checked anyway so that a match rule cannot be bent.
  if (!dbus_validate_interface(iface.c_str(), nullptr) ||
      !dbus_validate_member(member.c_str(), nullptr)) {
    log("通知名不合 D-Bus 的规则：" + name);
    return;
  }
  // Recorded before connecting, so on_bus_message's filter holds the name even if the bus cannot
  // be reached.
  observed_.push_back(name);
  if (!connect_bus()) return;
  std::string rule = "type='signal',interface='" + iface + "',member='" + member + "'";
  DBusError err;
  dbus_error_init(&err);
  dbus_bus_add_match(bus_, rule.c_str(), &err);
  if (dbus_error_is_set(&err)) {
    log("无法订阅通知 " + name + "：" + (err.message ? err.message : ""));
    dbus_error_free(&err);
  }
}

// Passes on only signals whose interface.member was observed; the first argument, when it is a
// string, goes along as the notification's object.
void LinuxPlatform::on_bus_message(DBusMessage* m) {
  if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_SIGNAL) return;
  const char* iface = dbus_message_get_interface(m);
  const char* member = dbus_message_get_member(m);
  if (iface == nullptr || member == nullptr) return;
  std::string name = std::string(iface) + "." + member;
  if (std::find(observed_.begin(), observed_.end(), name) == observed_.end()) return;
  std::optional<std::string> object;
  DBusMessageIter it;
  if (dbus_message_iter_init(m, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
    const char* s = nullptr;
    dbus_message_iter_get_basic(&it, &s);
    if (s != nullptr) object = s;
  }
  if (opener_ != nullptr) opener_->notification(name, object);
}

// Called at the top of each loop pass: reads whatever the socket holds without blocking, then
// handles the queued messages.
void LinuxPlatform::drain_bus() {
  if (bus_ == nullptr) return;
  dbus_connection_read_write(bus_, 0);
  // Stops early when a handler has ended the loop.
  while (running_) {
    DBusMessage* m = dbus_connection_pop_message(bus_);
    if (m == nullptr) break;
    on_bus_message(m);
    dbus_message_unref(m);
  }
  // On disconnection the connection is dropped, so run no longer polls its descriptor and later
  // drains do nothing.
  if (!dbus_connection_get_is_connected(bus_)) {
    log("会话总线断开了，收不到内层应用的通知");
    dbus_connection_unref(bus_);
    bus_ = nullptr;
  }
}

// A repeating timer; ids grow by one per timer and are never reused, so fire_timers can find a
// timer again by id.
void LinuxPlatform::every(double interval, std::function<void()> fn) {
  timers_.push_back({next_timer_++, now() + interval, interval, std::move(fn)});
}

// A one-shot timer, marked by an interval of 0.
void LinuxPlatform::after(double delay, std::function<void()> fn) {
  timers_.push_back({next_timer_++, now() + delay, 0, std::move(fn)});
}

// Due timers are chosen first and then looked up one by one, since a callback may add or remove
// timers and move the vector's elements.
void LinuxPlatform::fire_timers() {
  double t = now();
  std::vector<std::uint64_t> due;
  for (const auto& timer : timers_)
    if (timer.due <= t) due.push_back(timer.id);
  for (auto id : due) {
    if (!running_) return;
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [id](const Timer& x) { return x.id == id; });
    if (it == timers_.end()) continue;
    // The callback is copied before a one-shot timer is erased, since erasing destroys the stored
    // function.
    auto fn = it->fn;
    if (it->interval > 0) {
      // A tick that came late is not made up for: the next one is an interval from now.
      it->due = std::max(it->due + it->interval, t);
    } else {
      timers_.erase(it);
    }
    fn();
  }
}

// Creates a stream socket opener-<pid>.sock in the data folder for local requests, named per
// process so several openers do not collide.
bool LinuxPlatform::open_instance_socket() {
  std::string dir = home() + kDataDir;
  // Make the folders the application keeps its data in, as private as they are on the Mac.
  for (std::size_t pos = home().size() + 1; pos != std::string::npos;) {
    // Example: home "/h" makes "/h/Library", then "/h/Library/Application Support", then the whole
    // path; an existing folder just fails and is skipped.
    pos = dir.find('/', pos + 1);
    mkdir(dir.substr(0, pos).c_str(), 0700);
  }
  socket_path_ = dir + "/opener-" + std::to_string(getpid()) + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path needs room for the path and its terminating NUL.
  if (socket_path_.size() >= sizeof addr.sun_path) {
    log("路径太长，无法建立请求套接字：" + socket_path_);
    return false;
  }
  std::memcpy(addr.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  unlink(socket_path_.c_str());  // left by an earlier process that had our number
  // Binding under umask 0077 creates the socket file for its owner only.
  mode_t old = umask(0077);
  int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  umask(old);
  if (rc != 0 || listen(fd, 8) != 0) {
    log("无法建立请求套接字 " + socket_path_ + "：" + std::strerror(errno));
    close(fd);
    return false;
  }
  listen_fd_ = fd;
  return true;
}

// Serves one connection: checks the peer's user, reads one line, replies, closes, then performs
// the requested action.
void LinuxPlatform::serve_client() {
  int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  // A peer whose credentials cannot be read or whose user differs from this process's effective
  // user is closed without a reply.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred ||
      cred.uid != geteuid()) {
    close(fd);
    return;
  }
  // The accepted socket is blocking, so this bounds each recv.
  timeval tv{kClientTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string line;
  char buf[256];
  // Reading stops at a line feed, at end of stream or timeout, or once more than kRequestMax bytes
  // have arrived; one recv adds at most 256 bytes.
  while (line.find('\n') == std::string::npos && line.size() <= kRequestMax) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  auto nl = line.find('\n');
  bool whole = nl != std::string::npos;
  if (whole) line.resize(nl);
  // A CRLF ending is accepted: "reopen\r\n" matches "reopen".
  if (!line.empty() && line.back() == '\r') line.pop_back();

  std::function<void()> act;
  std::string reply = "ok\n";
  // The first non-separator item with exactly this title.
  auto by_title = [&](const Menu& menu, const std::string& title) -> std::optional<Action> {
    for (const auto& item : menu.items)
      if (!item.separator && item.title == title) return item.action;
    return std::nullopt;
  };
  // No line feed means the request timed out, was closed early or ran too long.
  if (!whole) {
    reply = "error: a request is one line\n";
  } else if (line == "reopen") {
    act = [this] { opener_->should_handle_reopen(); };
  } else if (line.compare(0, 5, "menu ") == 0 || line.compare(0, 5, "dock ") == 0) {
    // The prefix is already known to be "menu " or "dock ", so its first letter tells them apart.
    bool dock = line[0] == 'd';
    std::optional<Action> action;
    // The dock menu is asked for afresh; a main-menu request without a main_menu_ is answered as
    // no such item.
    if (dock) action = by_title(opener_->dock_menu(), line.substr(5));
    else if (main_menu_) action = by_title(*main_menu_, line.substr(5));
    if (action) act = [this, a = *action] { opener_->perform(a); };
    else reply = "error: no such menu item\n";
  } else {
    reply = "error: unknown request\n";
  }
  // MSG_NOSIGNAL makes a client that already hung up give EPIPE rather than SIGPIPE; the result is
  // not checked.
  send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  close(fd);
  // The action runs only after the reply is sent and the connection closed, so the client is not
  // held while it runs.
  if (act) act();
}

// Each pass drains the bus and fires due timers, then sleeps in poll until the nearest timer, a
// client or bus data; running_ is rechecked after each step a callback could end.
void LinuxPlatform::run() {
  while (running_) {
    drain_bus();
    if (!running_) break;
    fire_timers();
    if (!running_) break;
    int timeout = -1;
    if (!timers_.empty()) {
      double next = timers_.front().due;
      for (const auto& t : timers_) next = std::min(next, t.due);
      double wait = std::max(0.0, next - now());
      // Rounding up keeps poll from waking just before a timer is due: 1.2 ms left waits 2 ms.
      // With no timers the wait is unbounded.
      timeout = static_cast<int>(std::ceil(wait * 1000));
    }
    pollfd fds[2];
    nfds_t n = 0;
    int listen_slot = -1;
    if (listen_fd_ >= 0) {
      listen_slot = static_cast<int>(n);
      fds[n++] = {listen_fd_, POLLIN, 0};
    }
    int bus_fd = -1;
    // The bus descriptor is only watched here; its data is read by drain_bus on the next pass.
    if (bus_ != nullptr && dbus_connection_get_unix_fd(bus_, &bus_fd) && bus_fd >= 0) {
      fds[n++] = {bus_fd, POLLIN, 0};  // read at the top of the loop
    }
    int rc = poll(fds, n, timeout);
    if (rc < 0) continue;  // EINTR
    // One connection per wakeup; further ones wait in the backlog for the next pass.
    if (listen_slot >= 0 && (fds[listen_slot].revents & POLLIN)) serve_client();
  }
}

// Writes the about text to standard output: the name, a version line with the build in parentheses
// when both are known, then the notice.
void LinuxPlatform::show_about(const AboutPanel& panel) {
  std::string text = panel.name + "\n";
  if (!panel.version.empty()) {
    text += "版本 " + panel.version;
    if (!panel.build.empty()) text += " (" + panel.build + ")";
    text += "\n";
  }
  text += panel.notice + "\n";
  write_all(STDOUT_FILENO, text);
}

// The year in local time.
int LinuxPlatform::current_year() {
  time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  return local.tm_year + 1900;
}

// Each log line goes to standard error with an "[opener] " prefix.
void LinuxPlatform::log(const std::string& line) {
  write_all(STDERR_FILENO, "[opener] " + line + "\n");
}

}  // namespace vx::opener
