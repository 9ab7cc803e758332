// Reading replies: chat replies, Responses replies, token counts.
#include <limits>

#include "core/log.hpp"
#include "core/text.hpp"
#include "polish/ark/ark.hpp"
#include "polish/ark/sealed_ids.hpp"

namespace vx::ark {

namespace {

// A reply that cannot be read, by the kind of its failure.
struct Unreadable {
  const char* kind;
};

// Unreadable is caught by each parse function, which turns it into an ArkError, so it does not
// leave this file.
[[noreturn]] void fail(const char* kind) { throw Unreadable{kind}; }

json::Value read_json(std::string_view raw) {
  if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);  // a byte-order mark, as json.loads
  try {
    // Strict validation comes first so that invalid UTF-8 reports "not_utf8" instead of
    // "not_json"; the decoded text is dropped.
    text::from_utf8(raw, text::Errors::strict);
  } catch (const std::invalid_argument&) {
    fail("not_utf8");
  }
  try {
    return json::parse(raw);
  } catch (const std::exception&) {
    fail("not_json");
  }
}

// obj[name] where obj must be an object and the member must be there.
const json::Value& required(const json::Value& obj, const char* name) {
  if (!obj.is_object()) fail("wrong_kind");
  const json::Value* v = member(obj, name);
  if (!v) fail("missing_member");
  return *v;
}

// The first element of a sequence ("choices"[0]): an array's first element; a non-empty
// string's first character is a text, which cannot hold members.
const json::Value& first_of(const json::Value& seq) {
  // An empty array gives "out_of_range"; e.g. {"choices": []} fails with that kind.
  if (seq.is_array()) {
    if (seq.empty()) fail("out_of_range");
    return seq.front();
  }
  if (seq.is_string()) {
    if (seq.get_ref<const std::string&>().empty()) fail("out_of_range");
    fail("wrong_kind");
  }
  if (seq.is_object()) fail("missing_member");  // an object has no element 0
  fail("wrong_kind");
}

u32 utf8_text(const std::string& s) { return text::from_utf8(s, text::Errors::replace); }

// The error of a reply that cannot be read: the sealed text `id`, the kind, "）".
ArkError unreadable(Id id, const Unreadable& u) {
  // E.g. kind "not_json" gives open(id) + "not_json" + "）".
  return ArkError(open(id) + u32(u.kind, u.kind + std::char_traits<char>::length(u.kind)) + U"）");
}

}  // namespace

// Follows Python truthiness: null, false, 0, 0.0, "", [] and {} are unset, and so is any other
// type.
bool is_set(const json::Value* v) noexcept {
  if (!v) return false;
  switch (v->type()) {
    case json::Value::value_t::null:
      return false;
    case json::Value::value_t::boolean:
      return v->get<bool>();
    case json::Value::value_t::number_integer:
      return v->get<std::int64_t>() != 0;
    case json::Value::value_t::number_unsigned:
      return v->get<std::uint64_t>() != 0;
    case json::Value::value_t::number_float:
      return v->get<double>() != 0.0;
    case json::Value::value_t::string:
      return !v->get_ref<const std::string&>().empty();
    case json::Value::value_t::array:
    case json::Value::value_t::object:
      return !v->empty();
    default:
      return false;
  }
}

// Like Python str(): strings come out unquoted, booleans and null as True, False and None, and
// anything else as its JSON text, so 1 gives "1".
u32 as_text(const json::Value& v) {
  if (v.is_string()) return utf8_text(v.get_ref<const std::string&>());
  if (v.is_boolean()) return v.get<bool>() ? U"True" : U"False";
  if (v.is_null()) return U"None";
  return utf8_text(json::dumps(v));
}

// Clamps to the int64 range: a negative count gives 0, an unsigned count above INT64_MAX gives
// INT64_MAX, and a float, string or absent value gives 0.
std::int64_t count(const json::Value* v) noexcept {
  if (!v) return 0;
  if (v->is_number_unsigned()) {
    const std::uint64_t n = v->get<std::uint64_t>();
    return n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(n);
  }
  if (v->is_number_integer()) {
    const std::int64_t n = v->get<std::int64_t>();
    return n < 0 ? 0 : n;
  }
  return 0;
}

namespace {

Counts counts_of(const json::Value& usage, const char* in, const char* details,
                 const char* out) {
  // Usage that is not an object is logged as a warning and gives zero counts.
  if (!usage.is_object()) {
    vx::log::emit(LOGGER, vx::log::Level::warning, open(Id::kNoUsage));
    return {};
  }
  Counts c;
  c.input = count(member(usage, in));
  const json::Value* d = member(usage, details);
  if (d && d->is_object()) c.cached = count(member(*d, "cached_tokens"));
  c.output = count(member(usage, out));
  return c;
}

}  // namespace

Counts token_counts(const json::Value& usage) {
  return counts_of(usage, "prompt_tokens", "prompt_tokens_details", "completion_tokens");
}

Counts response_token_counts(const json::Value& usage) {
  return counts_of(usage, "input_tokens", "input_tokens_details", "output_tokens");
}

Parsed parse_chat(std::string_view raw) {
  const json::Value* content = nullptr;
  const json::Value* choice = nullptr;
  // doc is declared outside the try so that the choice and content pointers into it stay valid
  // after it.
  json::Value doc;
  try {
    doc = read_json(raw);
    choice = &first_of(required(doc, "choices"));
    content = &required(required(*choice, "message"), "content");
  } catch (const Unreadable& u) {
    throw unreadable(Id::kUnreadable, u);
  }
  // A content that is present but not a string, null among them, raises kNotText instead of the
  // unreadable error.
  if (!content->is_string()) throw ArkError(open(Id::kNotText));
  Parsed p;
  p.text = utf8_text(content->get_ref<const std::string&>());
  const json::Value* reason = member(*choice, "finish_reason");
  // A finish_reason that is absent or falsy, such as "" or null, is left unset.
  if (is_set(reason)) p.finish_reason = as_text(*reason);
  if (const json::Value* usage = member(doc, "usage")) p.usage = *usage;
  return p;
}

namespace {

// The elements a walk takes from a member: an array's elements; a string's characters and an
// object's member names, none of which is an object, give nothing; other values cannot be
// walked.
const json::Value* walk(const json::Value& v, std::size_t& n) {
  if (v.is_array()) {
    n = v.size();
    return n ? &v.front() : nullptr;
  }
  if (v.is_string() || v.is_object()) {
    n = 0;
    return nullptr;
  }
  fail("wrong_kind");
}

}  // namespace

Parsed parse_response(std::string_view raw) {
  Parsed p;
  json::Value doc;
  try {
    doc = read_json(raw);
    const json::Value& output = required(doc, "output");
    std::size_t n = 0;
    // Only the count is used; the elements are reached by index below.
    walk(output, n);
    for (std::size_t i = 0; i < n; ++i) {
      const json::Value& item = output[i];
      if (!item.is_object()) continue;
      const json::Value* type = member(item, "type");
      if (!type || !type->is_string() || type->get_ref<const std::string&>() != "message") continue;
      const json::Value* content = member(item, "content");
      if (!content) continue;
      std::size_t m = 0;
      walk(*content, m);
      for (std::size_t j = 0; j < m; ++j) {
        const json::Value& part = (*content)[j];
        if (!part.is_object()) continue;
        const json::Value* t = member(part, "text");
        if (!t) continue;
        // A part whose text is not a string fails the whole reply, while parts without text are
        // skipped.
        if (!t->is_string()) fail("wrong_kind");
        p.text += utf8_text(t->get_ref<const std::string&>());
      }
    }
  } catch (const Unreadable& u) {
    throw unreadable(Id::kUnreadable, u);
  }
  const json::Value* status = member(doc, "status");
  const u32 state = is_set(status) ? as_text(*status) : u32();
  u32 reason;
  const json::Value* details = member(doc, "incomplete_details");
  if (details && details->is_object()) {
    const json::Value* r = member(*details, "reason");
    if (r) reason = as_text(*r);
  }
  // Example: status "incomplete" with reason "max_output_tokens" gives "length", "completed" gives
  // "stop", and any other status, or none (empty), is passed on as it stands.
  if (state == U"incomplete" && reason.find(U"token") != u32::npos)
    p.finish_reason = U"length";
  else if (state == U"completed")
    p.finish_reason = U"stop";
  else
    p.finish_reason = state;
  if (const json::Value* usage = member(doc, "usage")) p.usage = *usage;
  return p;
}

std::pair<u32, json::Value> parse_prefix(std::string_view raw) {
  json::Value doc;
  const json::Value* id = nullptr;
  try {
    doc = read_json(raw);
    id = &required(doc, "id");
  } catch (const Unreadable& u) {
    throw unreadable(Id::kPrefixUnreadable, u);
  }
  // The id must be a non-empty string; a missing id is unreadable, while an empty or non-string id
  // raises kPrefixNoId.
  if (!id->is_string() || id->get_ref<const std::string&>().empty())
    throw ArkError(open(Id::kPrefixNoId));
  const json::Value* usage = member(doc, "usage");
  // With no "usage" member, the usage returned is a default-constructed (null) value.
  return {text::from_utf8(id->get_ref<const std::string&>()), usage ? *usage : json::Value()};
}

}  // namespace vx::ark
