// The user message: the scene, the text around the cursor, the translation-only note, the task
// line and the dictation, blocks joined by one empty line.
#include "core/text.hpp"
#include "polish/prompt/fill.hpp"
#include "polish/prompt/prompt.hpp"

namespace vx::prompt {
namespace {

// Stripped, cut to its last (or first) `limit` characters, stripped again: white space laid
// bare by the cut goes too.
u32v cursor_text(u32v text, std::size_t limit, bool keep_end) {
  u32v s = vx::text::strip(text);
  if (s.size() > limit) s = keep_end ? s.substr(s.size() - limit) : s.substr(0, limit);
  return vx::text::strip(s);
}

u32 tagged(u32 heading, u32v open, u32v text, u32v close) {
  heading += open;
  heading += U'\n';
  heading += shield(text);
  heading += U'\n';
  heading += close;
  return heading;
}

}  // namespace

u32 build_user_message(const Request& r) {
  const Tables& t = tables();
  std::vector<u32> blocks;
  blocks.push_back(scene(r));
  if (u32v before = cursor_text(r.text_before, MAX_BEFORE_CHARS, true); !before.empty())
    blocks.push_back(tagged(t.hooks.open(Sealed::kBeforeHeading), BEFORE_OPEN, before, BEFORE_CLOSE));
  if (u32v after = cursor_text(r.text_after, MAX_AFTER_CHARS, false); !after.empty())
    blocks.push_back(tagged(t.hooks.open(Sealed::kAfterHeading), AFTER_OPEN, after, AFTER_CLOSE));
  if (r.mode == U"translate" && r.only_translate)
    blocks.push_back(fill(t.only_translate_note, {{U"language", language_name(r.target_lang)}}));
  const u32* noun = &t.default_task_noun;
  for (const auto& [mode, text] : t.task_nouns)
    if (mode == r.mode) noun = &text;
  u32 task = t.hooks.open(Sealed::kTaskLead) + *noun + t.hooks.open(Sealed::kTaskTail);
  blocks.push_back(tagged(std::move(task), RAW_OPEN, vx::text::strip(r.raw), RAW_CLOSE));
  return vx::text::join(U"\n\n", blocks);
}

}  // namespace vx::prompt
