// ArkError, the sealed texts, and the text of an HTTP status.
#include <atomic>
#include <mutex>

#include "core/text.hpp"
#include "outside/assets/assets.hpp"
#include "polish/ark/ark.hpp"
#include "polish/ark/sealed_ids.hpp"

namespace vx::ark {

// what_ is built from message_, so it relies on message_ being declared before what_.
ArkError::ArkError(u32 message, std::optional<long> status, bool timed_out)
    : message_(std::move(message)),
      what_(text::to_utf8(message_)),
      status_(status),
      timed_out_(timed_out) {}
ArkError::~ArkError() = default;

u32 sealed_text(std::size_t i) { return assets::open_sealed(sealed::kEntries[i]); }
u32 open(Id id) { return sealed_text(static_cast<std::size_t>(id)); }

namespace {
std::once_flag g_hints_once;
u32 g_hints[5];
std::atomic<bool> g_hints_set{false};
}  // namespace

// Only the first call stores its texts, and later calls change nothing. The release store lets any
// reader that sees the flag also see all five texts.
void install_hints(const u32 (&hints)[5]) {
  std::call_once(g_hints_once, [&] {
    for (int i = 0; i < 5; ++i) g_hints[i] = hints[i];
    g_hints_set.store(true, std::memory_order_release);
  });
}

u32 status_message(long status) {
  // Threads that race here may each open the five hints, but install_hints keeps only one set.
  if (!g_hints_set.load(std::memory_order_acquire)) {
    u32 opened[5] = {open(Id::kHint400), open(Id::kHint401), open(Id::kHint403),
                     open(Id::kHint404), open(Id::kHint429)};
    install_hints(opened);
  }
  u32 text;
  for (int i = 0; i < 5; ++i)
    if (HINTED_STATUSES[i] == status) text = g_hints[i];
  // A status that is not in HINTED_STATUSES leaves text empty, so 502 gets kServerError and 418
  // gets kOtherStatus. The code is always appended: 404 gives its hint followed by "（HTTP 404）".
  if (text.empty()) text = open(status >= 500 ? Id::kServerError : Id::kOtherStatus);
  text += U"（HTTP ";
  for (char c : std::to_string(status)) text.push_back(static_cast<char32_t>(c));
  text += U"）";
  return text;
}

}  // namespace vx::ark
