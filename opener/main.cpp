#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "linux.hpp"
#include "opener.hpp"

int main(int argc, char** argv) {
  // A reader or peer that has gone away must never end the opener.
  std::signal(SIGPIPE, SIG_IGN);
  // Launched applications are not awaited: let the system reap them.
  std::signal(SIGCHLD, SIG_IGN);
  auto bundle = vx::opener::LinuxPlatform::own_bundle();
  if (!bundle) {
    std::fputs("[opener] 程序不在应用包里（…/Contents/MacOS/），找不到内层应用\n", stderr);
    return 1;
  }
  vx::opener::LinuxPlatform platform(*bundle);
  vx::opener::Opener opener(platform, VOXTREL_INNER_BUNDLE_ID);
  platform.attach(&opener);
  platform.open_instance_socket();
  opener.did_finish_launching(std::vector<std::string>(argv + 1, argv + argc));
  platform.run();
  return 0;
}
