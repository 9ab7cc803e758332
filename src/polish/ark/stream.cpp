// Streamed chat: the "data:" line reader and chat_stream.
#include <chrono>

#include "core/text.hpp"
#include "polish/ark/ark.hpp"
#include "polish/ark/sealed_ids.hpp"

namespace vx::ark {

namespace {
// This is the longest server error message kept, in code points, counted after the key has been
// masked.
constexpr std::size_t kStreamMessageChars = 120;
}  // namespace

// The key set here is masked in any error message that a later feed passes on.
void StreamParser::hide(u32 key) { hidden_ = std::move(key); }

void StreamParser::feed(std::string_view line) {
  // Bad UTF-8 becomes replacement characters instead of throwing. Lines that do not start with
  // "data:" after stripping, such as blank keep-alives or other fields, are ignored.
  const u32 decoded = text::from_utf8(line, text::Errors::replace);
  const u32v s = text::strip(decoded);
  if (s.substr(0, 5) != U"data:") return;
  const u32v payload = text::strip(s.substr(5));
  if (payload == U"[DONE]") {
    done_ = true;
    return;
  }
  json::Value event;
  try {
    event = json::parse(text::to_utf8(payload));
  } catch (const std::exception&) {
    throw ArkError(open(Id::kBadEvent));
  }
  if (!event.is_object()) throw ArkError(open(Id::kBadEvent));

  if (const json::Value* error = member(event, "error"); error && error->is_object()) {
    const json::Value* message = member(*error, "message");
    u32 said = is_set(message) ? as_text(*message) : u32();
    // Each occurrence of the key becomes as many '*' as it has characters. Masking happens before
    // truncation, so a key that straddles the 120th character cannot show even in part.
    if (!hidden_.empty())
      for (std::size_t at = said.find(hidden_); at != u32::npos; at = said.find(hidden_, at))
        said.replace(at, hidden_.size(), u32(hidden_.size(), U'*'));
    if (said.size() > kStreamMessageChars) said.resize(kStreamMessageChars);
    // An error with no usable message still throws, using the bare text with no message appended.
    if (said.empty()) throw ArkError(open(Id::kStreamErrorBare));
    throw ArkError(open(Id::kStreamError) + said);
  }
  // Each event that carries usage replaces the value kept, so the last one wins.
  if (const json::Value* usage = member(event, "usage"); is_set(usage)) usage_ = *usage;
  const json::Value* choices = member(event, "choices");
  if (!is_set(choices)) return;
  if (choices->is_string() || choices->is_object()) return;  // nothing in them is a choice
  // Numbers and booleans here are treated as a broken reply rather than skipped.
  if (!choices->is_array()) throw other_error("wrong_kind");
  for (const json::Value& choice : *choices) {
    if (!choice.is_object()) continue;
    const json::Value* delta = member(choice, "delta");
    if (delta && delta->is_object()) {
      const json::Value* content = member(*delta, "content");
      if (content && content->is_string() && !content->get_ref<const std::string&>().empty()) {
        pieces_.push_back(text::from_utf8(content->get_ref<const std::string&>()));
        if (on_text_) {
          try {
            on_text_(pieces_.back());
          } catch (...) {
            // The flag is passed to guarded by chat_stream and marks that the exception came from
            // on_text_. The exception itself is rethrown unchanged.
            callback_failed_ = true;
            throw;
          }
        }
      }
    }
    const json::Value* reason = member(choice, "finish_reason");
    // A later finish_reason replaces an earlier one.
    if (is_set(reason)) finish_reason_ = as_text(*reason);
  }
}

u32 StreamParser::text() const {
  // The sizes are summed first so the join allocates once.
  std::size_t n = 0;
  for (const u32& p : pieces_) n += p.size();
  u32 out;
  out.reserve(n);
  for (const u32& p : pieces_) out += p;
  return out;
}

Reply Client::chat_stream(const StreamRequest& r, const TextSink& on_text) const {
  // This is checked before headers or body are built, so a chat that cannot stream fails before
  // post_stream is called.
  if (!chat_->can_stream()) throw ArkError(open(Id::kCannotStream));
  const Headers h = headers();
  StreamParser parser(on_text);
  parser.hide(api_key_);
  // Timing starts before the request, so the reported seconds cover the whole request and stream.
  const auto start = std::chrono::steady_clock::now();
  guarded(
      [&] {
        json::Value payload = json::Value::object();
        payload["model"] = body_text(r.model);
        payload["messages"] =
            json::Value::array({message("system", r.system), message("user", r.user)});
        payload["max_tokens"] = r.max_tokens;
        payload["temperature"] = r.temperature;
        payload["stream"] = true;
        payload["stream_options"] = json::Value{{"include_usage", true}};
        if (wants_thinking(r.model)) payload["thinking"] = json::Value{{"type", "disabled"}};
        tier(payload, r.fast);
        const std::string body = write_body(payload);
        chat_->post_stream(body, h, [&](std::string_view line) { parser.feed(line); },
                           resolve(r.timeout));
      },
      api_key_, parser.callback_failed());
  // A stream counts as complete when it has either "[DONE]" or a finish reason. A stream that ends
  // with neither throws instead of returning partial text.
  if (!parser.done() && parser.finish_reason().empty()) throw ArkError(open(Id::kUnfinished));
  const Counts c = token_counts(parser.usage());
  return Reply{parser.text(), c.input, c.cached, c.output, seconds_since(start),
               parser.finish_reason(), r.fast};
}

}  // namespace vx::ark
