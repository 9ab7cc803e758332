// The model service client from C++ alone: no Python, a fake transport.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.hpp"
#include "polish/ark/ark.hpp"

namespace ark = vx::ark;
namespace net = vx::net;
using vx::text::u32;

namespace {

// Records each body and timeout first, then rethrows the preset error if one is set. Tests can
// therefore check both what was sent and how a failure was mapped.
struct Fake : ark::Transport {
  std::vector<std::string> bodies;
  std::vector<double> timeouts;
  std::string reply = R"({"choices": [{"message": {"content": "好"}, "finish_reason": "stop"}],
                          "usage": {"prompt_tokens": 3, "completion_tokens": 1}})";
  std::vector<std::string> lines;
  std::exception_ptr error;

  std::string post(std::string_view body, const ark::Headers&, double timeout) override {
    bodies.emplace_back(body);
    timeouts.push_back(timeout);
    if (error) std::rethrow_exception(error);
    return reply;
  }
  bool can_stream() const override { return true; }
  void post_stream(std::string_view body, const ark::Headers&, const ark::LineSink& on_line,
                   double timeout) override {
    bodies.emplace_back(body);
    timeouts.push_back(timeout);
    // All queued lines reach the sink before the error is raised, so a stream can break after
    // partial output.
    for (const auto& l : lines) on_line(l);
    if (error) std::rethrow_exception(error);
  }
  void warm() override {}
};

// Passes the same fake as both transports, with an 8 second timeout.
ark::Client with(const std::shared_ptr<Fake>& t, std::u32string_view key = U"sk-1") {
  return ark::Client(key, ark::DEFAULT_BASE_URL, 8.0, t, t, false);
}

// Fetches the client's own message texts by index, so expectations match exactly what the client
// builds.
u32 text(std::size_t i) { return ark::sealed_text(i); }

}  // namespace

TEST(Ark, ChatThroughACppTransport) {
  auto t = std::make_shared<Fake>();
  ark::ChatRequest r{.model = U"deepseek-v3", .system = U"系统", .user = U"用户", .max_tokens = 60};
  r.cache_key = U"ck";
  const ark::Reply reply = with(t).chat(r);
  EXPECT_EQ(reply.text, U"好");
  EXPECT_EQ(reply.finish_reason, U"stop");
  EXPECT_EQ(reply.input_tokens, 3);
  EXPECT_EQ(reply.fast, false);
  // Keys come in a fixed order, and non-ASCII text is written as raw UTF-8, not as escapes.
  // Temperature 0.2 and disabled thinking are added, and cache_key appears as prompt_cache_key.
  EXPECT_EQ(t->bodies[0],
            "{\"model\": \"deepseek-v3\", \"messages\": [{\"role\": \"system\", \"content\": "
            "\"系统\"}, {\"role\": \"user\", \"content\": \"用户\"}], \"max_tokens\": 60, "
            "\"temperature\": 0.2, \"thinking\": {\"type\": \"disabled\"}, \"prompt_cache_key\": "
            "\"ck\"}");
  EXPECT_EQ(t->timeouts[0], 8.0);
}

TEST(Ark, TransportErrorsBecomeArkErrors) {
  struct Case {
    std::exception_ptr error;
    std::optional<long> status;
    bool timed_out;
    u32 message;
  };
  // A status keeps its code and status text, plus the body's error code when present. A timeout
  // sets timed_out with no status, other failures name their kind, and a foreign exception reads
  // as internal.
  const std::vector<Case> cases = {
      {std::make_exception_ptr(net::HTTPStatusError(429, "{}")), 429, false,
       ark::status_message(429)},
      {std::make_exception_ptr(net::HTTPStatusError(404, R"({"error": {"code": "ModelNotOpen"}})")),
       404, false, ark::status_message(404) + U" ModelNotOpen"},
      {std::make_exception_ptr(net::TimeoutError("slow")), std::nullopt, true, text(13) + U"timeout）"},
      {std::make_exception_ptr(net::Failure("tls", "bad cert")), std::nullopt, false,
       text(14) + U"tls）"},
      {std::make_exception_ptr(std::runtime_error("odd")), std::nullopt, false,
       text(14) + U"internal）"},
  };
  for (const Case& c : cases) {
    auto t = std::make_shared<Fake>();
    t->error = c.error;
    try {
      with(t).chat({.model = U"m", .system = U"s", .user = U"u"});
      FAIL() << "no error";
    } catch (const ark::ArkError& e) {
      EXPECT_EQ(e.message(), c.message);
      EXPECT_EQ(e.status(), c.status);
      EXPECT_EQ(e.timed_out(), c.timed_out);
    }
  }
}

TEST(Ark, StreamAndItsEndRule) {
  auto t = std::make_shared<Fake>();
  t->lines = {"data: {\"choices\": [{\"delta\": {\"content\": \"一\"}}]}\n",
              "data: {\"choices\": [{\"delta\": {\"content\": \"二\"}, \"finish_reason\": \"stop\"}]}\n"};
  std::u32string typed;
  // Each delta goes to the callback as it arrives, and the same pieces form the reply text. The
  // finish reason comes from the last chunk.
  const ark::Reply r = with(t).chat_stream({.model = U"m", .system = U"s", .user = U"u"},
                                           [&](std::u32string_view p) { typed += p; });
  EXPECT_EQ(typed, U"一二");
  EXPECT_EQ(r.text, U"一二");
  EXPECT_EQ(r.finish_reason, U"stop");
  // This stream ends with no finish reason, which must raise even though text arrived; a null
  // callback is accepted.
  t->lines = {"data: {\"choices\": [{\"delta\": {\"content\": \"半\"}}]}\n"};
  try {
    with(t).chat_stream({.model = U"m", .system = U"s", .user = U"u"}, nullptr);
    FAIL() << "no error";
  } catch (const ark::ArkError& e) {
    EXPECT_EQ(e.message(), text(9));
  }
}

TEST(Ark, KeyChecksAndLoneSurrogates) {
  auto t = std::make_shared<Fake>();
  EXPECT_THROW(with(t, U"  ").headers(), ark::ArkError);
  EXPECT_THROW(with(t, U"a b").headers(), ark::ArkError);
  // The key is trimmed at both ends, while blank keys and keys with an inner space are refused.
  // The second header carries it as a bearer token.
  EXPECT_EQ(with(t, U" ok~ ").headers()[1].second, "Bearer ok~");
  try {
    with(t).chat({.model = U"m", .system = u32(1, char32_t(0xD800)), .user = U"u"});
    FAIL() << "no error";
  } catch (const ark::ArkError& e) {
    EXPECT_EQ(e.message(), text(14) + U"encode）");
  }
  // The lone surrogate cannot be encoded, so the call fails before the transport and no body is
  // ever recorded.
  EXPECT_TRUE(t->bodies.empty());
}

TEST(Ark, OwnTransportsAndClone) {
  auto url_of = [](const std::shared_ptr<ark::Transport>& t) {
    return dynamic_cast<const ark::KeepAliveTransport&>(*t).native()->url();
  };
  // Without injected transports the client makes its own. Trailing slashes are dropped, so
  // api/v3// becomes api/v3/chat/completions.
  const ark::Client own(U"k", U"https://x.invalid/api/v3//", 3.0);
  EXPECT_EQ(url_of(own.chat_transport()), "https://x.invalid/api/v3/chat/completions");
  EXPECT_EQ(url_of(own.responses_transport()), "https://x.invalid/api/v3/responses");
  // A clone gets new transports with the same URLs and timeout. A client holding injected
  // transports returns null instead.
  const auto copy = own.clone();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->chat_transport(), own.chat_transport());
  EXPECT_EQ(url_of(copy->chat_transport()), url_of(own.chat_transport()));
  EXPECT_EQ(copy->timeout(), 3.0);
  EXPECT_FALSE(with(std::make_shared<Fake>()).clone());
}

TEST(Net, UrlRuleAndSpentTimeOut) {
  // https is accepted for any host, and plain http only for exactly matched loopback hosts.
  EXPECT_TRUE(net::secure_url("https://example.com/api/v3"));
  EXPECT_TRUE(net::secure_url("http://127.0.0.1:8080/x"));
  EXPECT_TRUE(net::secure_url("http://127.9.9.9/x"));
  EXPECT_TRUE(net::secure_url("http://localhost/x"));
  EXPECT_TRUE(net::secure_url("http://[::1]:80/x"));
  EXPECT_FALSE(net::secure_url("http://example.com/x"));
  EXPECT_FALSE(net::secure_url("http://127.0.0.1.example.com/x"));
  EXPECT_FALSE(net::secure_url("ftp://127.0.0.1/x"));
  EXPECT_FALSE(net::secure_url("not a url"));
  net::KeepAliveHTTPS far("http://192.0.2.1/x", 1.0);
  try {
    far.post("{}", {}, 1.0);
    FAIL() << "sent";
  } catch (const net::Failure& e) {
    EXPECT_EQ(e.kind(), "insecure_url");
  }
  // With a zero timeout the time is already spent, and that is reported ahead of the insecure URL;
  // neither call opens a connection.
  EXPECT_THROW(far.post("{}", {}, 0.0), net::TimeoutError);
  EXPECT_EQ(far.connections_opened(), 0);
}
