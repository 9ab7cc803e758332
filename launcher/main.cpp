/*
 * Runs the launcher on the Linux layer with the arguments after the program name and returns its
 * status.
 */
#include <string>
#include <vector>

#include "launcher.hpp"
#include "linux.hpp"

int main(int argc, char** argv) {
  vx::launcher::LinuxPlatform platform;
  vx::launcher::Launcher launcher(platform);
  std::vector<std::string> args(argv + 1, argv + argc);
  return launcher.run(args);
}
