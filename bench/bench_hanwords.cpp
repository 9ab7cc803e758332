// C++ loop figures for vx::hanwords: everyday_han, replaceable and word_spans per second.
// Reads sentences (one a line, "#" comments) from the file given as the first argument.
// Prints figures only.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "outside/hanwords/hanwords.hpp"

namespace hw = vx::hanwords;
using Clock = std::chrono::steady_clock;

// Runs `round` back to back until at least one second of steady-clock time has passed, then prints
// calls per second as rounds × calls_per_round ÷ seconds and microseconds per call as its inverse.
// Example: 40 rounds of 5,000 calls in 1.02 s print about 196,078 calls/s and 5.1 us/call.
template <class F>
static void report(const char* what, std::size_t calls_per_round, F&& round) {
  std::size_t rounds = 0;
  // Each round's result is summed here and its last digit printed, so the measured calls produce a
  // value that is used.
  long sink = 0;
  const auto t0 = Clock::now();
  double secs = 0;
  do {
    sink += round();
    ++rounds;
    secs = std::chrono::duration<double>(Clock::now() - t0).count();
  } while (secs < 1.0);
  std::printf("  %-34s %12.0f calls/s  (%.3f us/call, sink %ld)\n", what,
              double(rounds * calls_per_round) / secs, secs * 1e6 / double(rounds * calls_per_round),
              sink % 10);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SENTENCES.txt\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::u32string> sentences;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') sentences.push_back(vx::text::from_utf8(line));
  // A sentence of length L gives L−1 two-character windows plus L−2 three-character ones when L ≥
  // 3; for L = 5 that is 4 + 3 = 7.
  std::vector<std::u32string> windows;  // every 2- and 3-character window of the sentences
  for (const auto& s : sentences)
    for (std::size_t n = 2; n <= 3; ++n)
      for (std::size_t i = 0; i + n <= s.size(); ++i) windows.push_back(s.substr(i, n));
  std::size_t chars = 0;
  for (const auto& s : sentences) chars += s.size();
  std::printf("C++ loop, %zu sentences (%zu characters), %zu windows\n", sentences.size(), chars,
              windows.size());

  report("everyday_han (2-3 char windows)", windows.size(), [&] {
    long k = 0;
    for (const auto& w : windows) k += hw::everyday_han(w);
    return k;
  });
  // The calls per round come from the immediately invoked lambda: one replaceable call per
  // adjacent pair, so a sentence of length L counts L−1, and one of length 0 or 1 counts 0.
  report("replaceable (2-char spans)", [&] {
    std::size_t n = 0;
    for (const auto& s : sentences) n += s.size() > 1 ? s.size() - 1 : 0;
    return n;
  }(), [&] {
    long k = 0;
    for (const auto& s : sentences)
      for (std::size_t i = 0; i + 2 <= s.size(); ++i) k += hw::replaceable(s, std::int64_t(i), std::int64_t(i + 2));
    return k;
  });
  // One word_spans call per sentence per round; the span counts are summed into the sink.
  report("word_spans (whole sentences)", sentences.size(), [&] {
    long k = 0;
    for (const auto& s : sentences) k += long(hw::word_spans(s).size());
    return k;
  });
  return 0;
}
