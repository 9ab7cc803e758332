// Preloaded into a process under test: after every successful connect() it sleeps for
// VOXTREL_TEST_CONNECT_DELAY_MS milliseconds, so a test server can close its end before the
// client's first send, every time.
#include <dlfcn.h>
#include <sys/socket.h>

#include <cstdlib>
#include <ctime>

extern "C" int connect(int fd, const sockaddr* addr, socklen_t len) {
  using Fn = int (*)(int, const sockaddr*, socklen_t);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "connect"));
  int r = real(fd, addr, len);
  if (r == 0) {
    if (const char* ms = std::getenv("VOXTREL_TEST_CONNECT_DELAY_MS")) {
      long v = std::atol(ms);
      timespec ts{v / 1000, (v % 1000) * 1000000};
      nanosleep(&ts, nullptr);
    }
  }
  return r;
}
