// Stands in for the alert dialog in tests: writes its arguments, one a line, to standard output
// (the launcher's log by then) and exits with status 7, which the launcher must pass on.
#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) std::printf("[alert] %s\n", argv[i]);
  return 7;
}
