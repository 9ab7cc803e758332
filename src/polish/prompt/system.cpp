// The system prompt: a mode's template, read once, filled with the target language, the
// pronoun rule and the glossary; and the two small helpers every builder shares.
#include <map>
#include <mutex>

#include "core/text.hpp"
#include "core/unicode.hpp"
#include "polish/prompt/prompt.hpp"

namespace vx::prompt {
namespace {

// Every occurrence of `what` in `text` replaced by `with`, left to right, no overlaps.
u32 replace_all(u32v text, u32v what, u32v with) {
  u32 out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(what, from)) != u32v::npos; from = at + what.size()) {
    out.append(text, from, at - from);
    out += with;
  }
  out.append(text, from);
  return out;
}

template <class Table>
const u32* lookup(const Table& table, u32v key) {
  for (const auto& [k, v] : table)
    if (k == key) return &v;
  return nullptr;
}

// One stripped template per mode, kept for the life of the process. Files are read outside
// the lock: two first calls for one mode may both read, and either text is kept.
std::mutex g_cache_lock;
std::map<u32, u32, std::less<>> g_cache;

}  // namespace

u32 language_name(u32v code) {
  const u32v stripped = vx::text::strip(code);
  if (const u32* name = lookup(tables().language_names, vx::uni::lower(stripped))) return *name;
  return u32(stripped);
}

u32 shield(u32v text) {
  return tables().marker.sub(
      [](const vx::re::Match& m) {
        return U"＜" + u32(m.group(1)) + u32(m.group(2)) + U"＞";
      },
      text);
}

u32 template_text(u32v mode) {
  {
    std::lock_guard lock(g_cache_lock);
    if (auto it = g_cache.find(mode); it != g_cache.end()) return it->second;
  }
  const Tables& t = tables();
  const std::string_view* file = nullptr;
  for (const auto& [m, name] : TEMPLATES)
    if (m == mode) file = &name;
  if (!file) {
    const u32 opening = t.hooks.open(Sealed::kUnknownMode);
    throw UnknownMode(vx::text::to_utf8(opening + vx::uni::repr(mode)));
  }
  u32 text(vx::text::strip(t.hooks.read_text(t.template_dir / *file)));
  std::lock_guard lock(g_cache_lock);
  return g_cache.try_emplace(u32(mode), std::move(text)).first->second;
}

u32 build_system_prompt(u32v mode, u32v target_lang, u32v glossary, u32v pronoun_default) {
  const Tables& t = tables();
  const auto* rules = &t.pronoun_rules.front().second;  // "dictate"
  if (mode == U"translate") rules = &t.pronoun_rules.back().second;
  const u32 tmpl = template_text(mode);
  u32 text = replace_all(tmpl, U"{target_language}", language_name(target_lang));
  const u32* rule = lookup(*rules, pronoun_default);
  if (!rule) rule = lookup(*rules, U"");
  text = replace_all(text, U"{pronoun_rule}", *rule);
  const u32v g = vx::text::strip(glossary);
  return replace_all(text, U"{glossary}", g.empty() ? u32v(t.empty_glossary) : g);
}

}  // namespace vx::prompt
