// The prompt module's tables, built once in the module's load order.
#include <dlfcn.h>

#include <stdexcept>

#include "core/load_once.hpp"
#include "outside/assets/assets.hpp"
#include "polish/prompt/prompt.hpp"

namespace vx::prompt {
namespace {

// The module's logger, which hears of a pattern's limit hit.
constexpr std::string_view kLogger = "voxtrel.polish.prompt";

namespace sealed = vx::sealed::prompt;

// Checked on every lookup: an opened list of the wrong length throws before any table is built.
const u32& at(const std::vector<u32>& opened, Sealed id) {
  if (opened.size() != sealed::kCount)
    throw std::invalid_argument("the prompt tables need every sealed entry of the module");
  return opened[static_cast<std::size_t>(id)];
}

// The C++-only path, which opens sealed texts through the assets twin rather than Python.
Hooks default_hooks() {
  return {
      [](Sealed id) { return vx::assets::open_sealed(sealed::entry(id)); },
      [](const std::filesystem::path& path) { return vx::assets::read_text(path); },
  };
}

// "templates" in the folder of this library, which the package puts beside the module.
std::filesystem::path library_template_dir() {
  Dl_info info{};
  // dladdr on this function's own address names the shared object that holds it. An unknown name
  // fails the whole table build.
  if (dladdr(reinterpret_cast<const void*>(&library_template_dir), &info) == 0 ||
      info.dli_fname == nullptr)
    throw std::runtime_error("cannot tell where the prompt library lies");
  return std::filesystem::path(info.dli_fname).parent_path() / "templates";
}

// Tables is built by aggregate initialization, so the values must stay in the struct's field
// order. "other" must stay the last kind label, because scene falls back to it. "dictate" must
// stay the first pronoun table and "translate" the last, each with a "" entry, because
// build_system_prompt relies on that.
Tables build(const std::vector<u32>& o, std::filesystem::path dir, Hooks hooks) {
  auto e = [&](Sealed id) { return at(o, id); };
  return Tables{
      std::move(dir),
      e(Sealed::kEmptyGlossary),
      {{U"en", U"English"}, {U"ja", U"Japanese"}, {U"zh", e(Sealed::kZhName)}},
      {{U"chat", e(Sealed::kKindChat)},
       {U"work_chat", e(Sealed::kKindWorkChat)},
       {U"ai", U"AI 对话类"},
       {U"editor", e(Sealed::kKindEditor)},
       {U"terminal", U"终端"},
       {U"browser", U"浏览器"},
       {U"other", U"其他"}},
      {{U"translate", e(Sealed::kTaskNounTranslate)}},
      e(Sealed::kDefaultTaskNoun),
      vx::re::Regex(U"<(/?)(dictation|before_cursor|after_cursor)>", vx::re::I, kLogger),
      e(Sealed::kSegmentNote),
      e(Sealed::kSegmentListStart),
      e(Sealed::kSegmentListGoesOn),
      {{U"dictate",
        {{U"她", e(Sealed::kPronounDictateShe)},
         {U"他", e(Sealed::kPronounDictateHe)},
         {U"", e(Sealed::kPronounDictateNone)}}},
       {U"translate",
        {{U"她", e(Sealed::kPronounTranslateShe)},
         {U"他", e(Sealed::kPronounTranslateHe)},
         {U"", e(Sealed::kPronounTranslateNone)}}}},
      vx::re::Regex(U"[\\u4e00-\\u9fffA-Za-z0-9]", vx::re::NONE, kLogger),
      e(Sealed::kOnlyTranslateNote),
      vx::re::Regex(e(Sealed::kShortFillers), vx::re::NONE, kLogger),
      e(Sealed::kShortKeepNote),
      e(Sealed::kLongformFillerNote),
      e(Sealed::kLongformStructureNote),
      e(Sealed::kOrdinalParagraphsNote),
      vx::re::Regex(e(Sealed::kItemOrdinal), vx::re::NONE, kLogger),
      std::move(hooks),
  };
}

// shield reads groups 1 and 2 of the marker pattern, the slash and the tag name.
LoadOnce<Tables> g_tables;  // never freed: it may hold Python callables

}  // namespace

const Tables& install(const std::vector<u32>& opened, std::filesystem::path template_dir,
                      Hooks hooks) {
  // Building twice is refused by the loader, and a pattern that fails to compile leaves nothing
  // installed.
  return g_tables.install("voxtrel.polish.prompt", [&] {
    return build(opened, std::move(template_dir), std::move(hooks));
  });
}

const Tables& tables() {
  return g_tables.get([] {
    // Unlike the Python path, which leaves the entries opened at use empty, this path opens all
    // kCount entries, including those the hooks open again at each use.
    std::vector<u32> opened;
    opened.reserve(sealed::kCount);
    for (std::size_t i = 0; i < sealed::kCount; ++i)
      opened.push_back(vx::assets::open_sealed(sealed::kEntries[i]));
    return build(opened, library_template_dir(), default_hooks());
  });
}

}  // namespace vx::prompt
