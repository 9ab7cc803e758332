// Requests per second and latency of KeepAliveHTTPS against a raw libcurl loop (one reused easy
// handle, the same options) on the same server.
//   bench_net_cpp URL [CA_FILE] [REQUESTS]
// Prints one line per client: requests/s, mean, p50 and p99 in microseconds; then the latency
// KeepAliveHTTPS adds per request over the raw loop.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "outside/net/net.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double per_second, mean, p50, p99;
};

// Takes the latencies by value and sorts them, so p50 is the element at size/2 and p99 the one at
// size*99/100; with 2000 samples those are indices 1000 and 1980. Requests per second divides the
// sample count by the whole timed span, which also covers the clock reads between calls.
Figures figures(std::vector<double> us, double seconds) {
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double x : us) sum += x;
  return {us.size() / seconds, sum / us.size(), us[us.size() / 2], us[us.size() * 99 / 100]};
}

template <class F>
Figures run(int n, F&& one) {
  // These 20 untimed calls open the connection first, so the timed figures cover only requests on
  // an already open connection.
  for (int i = 0; i < 20; ++i) one();  // connect and warm up
  std::vector<double> us;
  us.reserve(n);
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    const auto t = Clock::now();
    one();
    // Each call is timed alone for the mean and percentiles, while the start-to-end span feeds the
    // throughput.
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
  }
  return figures(std::move(us), std::chrono::duration<double>(Clock::now() - start).count());
}

// libcurl write callback: appends one space per received byte, so reply grows by the body's length
// without its bytes being copied, and returns size × n to tell libcurl the whole chunk was taken.
std::size_t sink(char*, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(size * n, ' ');
  return size * n;
}

void print(const char* name, const Figures& f) {
  std::printf("%-22s %9.0f req/s  mean %8.1f us  p50 %8.1f us  p99 %8.1f us\n", name, f.per_second,
              f.mean, f.p50, f.p99);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s URL [CA_FILE] [REQUESTS]\n", argv[0]);
    return 2;
  }
  const std::string url = argv[1];
  const std::string ca = argc > 2 ? argv[2] : "";
  // Defaults to 2000 timed requests; an absent CA argument leaves ca empty, and then
  // CURLOPT_CAINFO is not set.
  const int n = argc > 3 ? std::atoi(argv[3]) : 2000;
  const std::string body = R"({"model": "m", "messages": [], "max_tokens": 1})";
  const vx::net::Headers headers = {{"Content-Type", "application/json"},
                                    {"Authorization", "Bearer bench"}};

  vx::net::KeepAliveHTTPS t(url, 10.0, ca);
  const Figures ours = run(n, [&] { t.post(body, headers, 10.0); });

  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* e = curl_easy_init();
  curl_slist* list = nullptr;
  for (const auto& [k, v] : headers) list = curl_slist_append(list, (k + ": " + v).c_str());
  // An empty "Expect:" header keeps libcurl from adding an Expect header to the POST.
  list = curl_slist_append(list, "Expect:");
  std::string reply;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  if (!ca.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Asks for HTTP/2 over TLS, falling back to HTTP/1.1 when the server does not offer it.
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
  // CURLOPT_POSTFIELDS keeps a pointer to body's buffer rather than a copy, so body must outlive
  // every perform below, which it does.
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &sink);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &reply);
  const Figures raw = run(n, [&] {
    // Cleared per request so the reply buffer does not grow across all the timed calls.
    reply.clear();
    curl_easy_perform(e);
  });
  curl_slist_free_all(list);
  curl_easy_cleanup(e);

  std::printf("%d POST requests to %s, one kept-alive connection each\n", n, url.c_str());
  print("KeepAliveHTTPS.post", ours);
  print("raw libcurl loop", raw);
  // A positive difference means the KeepAliveHTTPS call took that many microseconds longer than
  // the raw loop.
  std::printf("added per request: mean %+.1f us, p50 %+.1f us (connections opened: %ld)\n",
              ours.mean - raw.mean, ours.p50 - raw.p50, t.connections_opened());
}
