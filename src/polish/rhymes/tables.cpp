// Building the rhymes module's tables, once, in the module's load order.
#include "polish/rhymes/tables.hpp"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "core/pinyin.hpp"
#include "core/text.hpp"
#include "outside/assets/assets.hpp"
#include "outside/hanwords/hanwords.hpp"
#include "sealed/rhymes.hpp"

namespace vx::rhymes {

namespace {

// Calls f(word) for each word of a list's text, repeats included. One pass: every line break
// is white space too, so a word is a run of non-white-space characters, and a line opened by
// "#" is passed over up to its line break. (A CR LF pair reads as a break and an empty line,
// which gives nothing either way.)
template <class F>
void each_word(u32v text, F&& f) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool line_start = true;
  while (i < n) {
    const char32_t c = text[i];
    if (line_start && c == U'#') {
      while (i < n && !vx::text::is_line_break(text[i])) ++i;
      continue;
    }
    if (vx::text::is_space(c)) {
      line_start = vx::text::is_line_break(c);
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < n && !vx::text::is_space(text[i])) ++i;
    f(text.substr(start, i - start));
    line_start = false;
  }
}

}  // namespace

std::vector<u32> load_words(u32v text) {
  std::vector<u32> words;
  ViewSet seen;
  each_word(text, [&](u32v word) {
    if (seen.insert(word).second) words.emplace_back(word);
  });
  return words;
}

u32 joined_key(const std::vector<u32>& syllables) {
  u32 key;
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    if (i) key.push_back(U' ');
    key += syllables[i];
  }
  return key;
}

const std::vector<u32>* Tables::lookup(u32v joined) const {
  auto it = index_by_key.find(joined);
  return it == index_by_key.end() ? nullptr : &index[it->second].terms;
}

std::unique_ptr<Tables> build(u32v pronouns_numbers, u32v common_han, u32v common_zh) {
  auto owned = std::make_unique<Tables>();
  Tables& t = *owned;
  // 1. The pronoun and number characters (each once; their order carries no meaning).
  for (char32_t c : pronouns_numbers)
    if (!t.is_pronoun_or_number(c)) t.pronouns_numbers.push_back(c);

  // 2, 3. The candidates, then every known word.
  t.candidates = load_words(common_han);
  t.known_text = u32(common_zh);
  t.known.reserve(t.candidates.size() + t.known_text.size() / 3);
  for (const u32& w : t.candidates) t.known.insert(w);
  each_word(t.known_text, [&](u32v w) { t.known.insert(w); });

  // 4. The index: each candidate without a pronoun or number character that is no everyday
  // word, under its reading; a reading keeps its first MAX_ALTERNATIVES candidates.
  for (const u32& w : t.candidates) {
    bool plain = true;
    for (char32_t c : w)
      if (t.is_pronoun_or_number(c)) {
        plain = false;
        break;
      }
    if (!plain || vx::hanwords::everyday_han(w)) continue;
    std::vector<u32> key = vx::pinyin::lazy_pinyin(w);
    u32 joined = joined_key(key);
    auto [it, fresh] = t.index_by_key.try_emplace(std::move(joined), t.index.size());
    if (fresh) {
      t.index.push_back({std::move(key), {w}});
    } else {
      std::vector<u32>& terms = t.index[it->second].terms;
      if (terms.size() < static_cast<std::size_t>(MAX_ALTERNATIVES)) terms.push_back(w);
    }
  }

  // 5. The readings of every listed character of the block, toneless, first places kept.
  const std::size_t span = HAN_LAST - HAN_FIRST + 1;
  t.char_sounds.resize(span);
  t.listed.assign(span, false);
  for (std::size_t i = 0; i < span; ++i) {
    auto raw = vx::pinyin::pinyin_dict(static_cast<char32_t>(HAN_FIRST + i));
    if (!raw) continue;
    t.listed[i] = true;
    std::vector<u32>& out = t.char_sounds[i];
    std::size_t from = 0;
    while (true) {
      const std::size_t comma = raw->find(U',', from);
      u32 normal = vx::pinyin::to_normal(raw->substr(from, comma - from));
      bool repeat = false;
      for (const u32& r : out) repeat = repeat || r == normal;
      if (!repeat) out.push_back(std::move(normal));
      if (comma == u32v::npos) break;
      from = comma + 1;
    }
  }

  // 6. The segmenter is asked once, on the empty text, so that it is ready before any search.
  (void)vx::hanwords::word_spans(U"");
  return owned;
}

namespace {

std::once_flag g_once;
std::atomic<const Tables*> g_tables{nullptr};

// The folder of this library, which the package puts beside the module.
std::filesystem::path library_dir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&library_dir), &info) == 0 || info.dli_fname == nullptr)
    throw std::runtime_error("cannot tell where the rhymes library lies");
  return std::filesystem::path(info.dli_fname).parent_path();
}

}  // namespace

const Tables& install(u32v pronouns_numbers, u32v common_han, u32v common_zh) {
  std::call_once(g_once, [&] {
    g_tables.store(build(pronouns_numbers, common_han, common_zh).release(),
                   std::memory_order_release);
  });
  return *g_tables.load(std::memory_order_acquire);
}

const Tables& tables() {
  if (const Tables* t = g_tables.load(std::memory_order_acquire)) return *t;
  namespace sealed = vx::sealed::rhymes;
  const u32 pronouns = vx::assets::open_sealed(sealed::entry(sealed::Id::kPronounsNumbers));
  const std::filesystem::path dir = library_dir();
  const u32 common_han = vx::assets::read_text(dir / "common_han.txt");
  const u32 common_zh = vx::assets::read_text(dir.parent_path() / "data" / "common_zh.txt");
  return install(pronouns, common_han, common_zh);
}

}  // namespace vx::rhymes
