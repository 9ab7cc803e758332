// Letter sign-off and opener line.
#include <stdexcept>
#include <string>

#include "core/text.hpp"
#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"

namespace vx::refiner {
namespace {

constexpr u32v kSeparators = U"，, \n";

bool ends_in(u32v s, u32v marks) { return !s.empty() && marks.find(s.back()) != u32v::npos; }

int group(const Regex& r, std::string_view name) {
  int g = r.group_index(name);
  if (g < 0)
    throw std::invalid_argument("a refiner pattern lacks its group '" + std::string(name) + "'");
  return g;
}

}  // namespace

SignoffTables SignoffTables::build(const SealedTexts& sealed) {
  Regex greeting(sealed[Id::kGreeting]);
  Regex signoff(sealed[Id::kSignoff]);
  Regex opener(sealed[Id::kOpener], re::S);
  Regex repeated(sealed[Id::kRepeatedOpener]);
  const int word = group(signoff, "word"), name = group(signoff, "name");
  const int lead = group(opener, "lead"), body = group(opener, "body");
  return SignoffTables{std::move(greeting), std::move(signoff), std::move(opener),
                       std::move(repeated), word, name, lead, body};
}

u32 letter_signoff(u32v text) {
  const SignoffTables& t = tables().signoff;
  if (!t.greeting.match(text)) return u32(text);
  // The sign-off only ever stands at the end of the text, so nothing said after a closing word
  // in mid-text is laid out or lost.
  auto m = t.signoff.search(text);
  if (!m) return u32(text);
  u32v name = vx::text::strip(m->group(t.signoff_name));
  if (name.empty() || name == U"你" || name == U"您" || name == U"大家") return u32(text);
  u32v body = vx::text::rstrip(text.substr(0, m->start()), kSeparators);
  if (body.empty()) return u32(text);
  u32 out(body);
  if (!ends_in(body, U"。！？!?")) out += U"。";
  out += U"\n\n";
  out += m->group(t.signoff_word);
  out += U"，";
  out += name;
  return out;
}

u32 opener_lead(u32v text) {
  const SignoffTables& t = tables().signoff;
  auto m = t.opener.match(text);
  return m ? u32(m->group(t.opener_lead)) : u32();
}

u32 drop_repeated_opener(u32v body) {
  auto m = tables().signoff.repeated_opener.search(body);
  if (!m || m->start() == 0) return u32(body);
  u32v kept = vx::text::rstrip(body.substr(0, m->start()), kSeparators);
  // Nothing but separators before the restatement: cutting would leave nothing of what was
  // said, so the body stays whole.
  if (kept.empty()) return u32(body);
  u32 out(kept);
  if (!ends_in(kept, U"。！？!?…") && kept.find(U'。') != u32v::npos) out += U"。";
  return out;
}

u32 opener_line(u32v text) {
  const SignoffTables& t = tables().signoff;
  auto m = t.opener.match(text);
  if (!m) return u32(text);
  u32v body = m->group(t.opener_body);
  if (vx::text::content_count(body) <= static_cast<std::size_t>(OPENER_MIN_BODY))
    return u32(text);
  return u32(m->group(t.opener_lead)) + U"：\n\n" + drop_repeated_opener(vx::text::lstrip(body));
}

}  // namespace vx::refiner
