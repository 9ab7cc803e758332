// The control-socket client, the lock probe and the version scrape (see voxtrel_control.h).
#include "voxtrel_control.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kDataDir = "/Library/Application Support/Voxtrel";
// The socket address keeps the application's own sizes: a 104-byte path field, so a path is cut
// to 103 bytes, and the whole address is passed as the 106 bytes it spans there.
constexpr size_t kPathField = 104;
constexpr socklen_t kAddressSize = offsetof(sockaddr_un, sun_path) + kPathField;
static_assert(sizeof(sockaddr_un::sun_path) >= kPathField);
constexpr int kTimeoutSeconds = 3;
constexpr size_t kLockPathRoom = 1024;

int connect_control(const char* home) {
  sockaddr_un addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, kPathField, "%s%s/control.sock", home, kDataDir);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval tv{kTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), kAddressSize) != 0) {
    close(fd);
    return -1;
  }
  // Another user's process listening at our path must not be handed our commands.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred ||
      cred.uid != geteuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

extern "C" int send_command(const char* home, const char* line, char* reply, size_t reply_size) {
  if (home == nullptr || line == nullptr || reply == nullptr || reply_size < 2) return 0;
  int fd = connect_control(home);
  if (fd < 0) return 0;
  int ok = 0;
  // One write, not continued when short; a peer that has gone away gives EPIPE, never SIGPIPE.
  if (send(fd, line, std::strlen(line), MSG_NOSIGNAL) > 0) {
    ssize_t n = recv(fd, reply, reply_size - 1, 0);
    if (n > 0) {
      reply[n] = '\0';
      ok = 1;
    }
  }
  close(fd);
  return ok;
}

extern "C" int copy_running(const char* home) {
  if (home == nullptr) return 0;
  char path[kLockPathRoom];
  std::snprintf(path, sizeof path, "%s%s/voxtrel.lock", home, kDataDir);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int running = 0;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    flock(fd, LOCK_UN);
  } else if (errno == EWOULDBLOCK) {
    running = 1;
  }
  close(fd);
  return running;
}

extern "C" int reply_version(const char* reply, const char** value, size_t* length) {
  if (reply == nullptr) return 0;
  const char* key = std::strstr(reply, "\"version\"");
  if (key == nullptr) return 0;
  const char* colon = std::strchr(key + 9, ':');
  if (colon == nullptr) return 0;
  const char* open = std::strchr(colon, '"');
  if (open == nullptr) return 0;
  const char* close_quote = std::strchr(open + 1, '"');
  if (close_quote == nullptr) return 0;
  if (value) *value = open + 1;
  if (length) *length = static_cast<size_t>(close_quote - open - 1);
  return 1;
}
