/*
 * Checks the arguments; on failure writes the error to standard error and returns its status,
 * otherwise returns run_linux's status.
 */
#include <unistd.h>

#include <string>
#include <vector>

#include "keywatch.hpp"
#include "x11.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vx::keywatch::ParsedArgs parsed = vx::keywatch::parse_args(args);
  if (!parsed.settings) {
    (void)!write(STDERR_FILENO, parsed.error.data(), parsed.error.size());
    return parsed.status;
  }
  return vx::keywatch::run_linux(*parsed.settings);
}
