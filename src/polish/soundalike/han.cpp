// The Han side: spans that sound like a Han glossary term, through a small cache of indexes.
#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/pinyin.hpp"
#include "core/text.hpp"
#include "outside/hanwords/hanwords.hpp"
#include "polish/soundalike/soundalike.hpp"

namespace vx::soundalike {
namespace {

// A key as one text: each syllable's length, then its characters (no two keys collide).
void encode(std::span<const u32> syllables, u32& out) {
  out.clear();
  for (const u32& s : syllables) {
    out.push_back(static_cast<char32_t>(s.size()));
    out += s;
  }
}

IndexCache& process_cache() {
  static IndexCache cache(HAN_INDEX_CACHE, [](const std::vector<u32>& terms) {
    return std::make_shared<const HanIndex>(terms);
  });
  return cache;
}

}  // namespace

std::vector<u32> han_glossary_terms(u32v glossary) {
  std::vector<u32> terms;
  std::unordered_set<u32> seen;
  for (const u32& line : vx::text::splitlines(glossary)) {
    const u32 cut = without_alias_tail(line);
    const u32v term = vx::text::strip(cut);
    if (term.size() < HAN_MIN || term.size() > HAN_MAX) continue;
    if (!std::all_of(term.begin(), term.end(), vx::text::is_content_han)) continue;
    if (seen.emplace(term).second) terms.emplace_back(term);
  }
  return terms;
}

// ---- the index and its cache -------------------------------------------------------------------

HanIndex::HanIndex(std::span<const u32> terms) {
  u32 key;
  for (const u32& term : terms) {
    std::vector<u32> syllables = vx::pinyin::lazy_pinyin(term);
    encode(syllables, key);
    if (by_key_.emplace(key, entries_.size()).second)
      entries_.emplace_back(std::move(syllables), term);
  }
}

std::optional<u32v> HanIndex::find(std::span<const u32> syllables, u32& scratch) const {
  encode(syllables, scratch);
  const auto it = by_key_.find(scratch);
  if (it == by_key_.end()) return std::nullopt;
  return u32v(entries_[it->second].second);
}

std::optional<u32v> HanIndex::find(std::span<const u32> syllables) const {
  u32 scratch;
  return find(syllables, scratch);
}

IndexCache::IndexCache(std::size_t capacity, Build build)
    : capacity_(capacity), build_(std::move(build)) {}

std::shared_ptr<const HanIndex> IndexCache::get(const std::vector<u32>& terms) {
  auto lookup = [&]() -> std::shared_ptr<const HanIndex> {  // mu_ held
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->first == terms) {
        entries_.splice(entries_.begin(), entries_, it);  // now the most recent
        return it->second;
      }
    return nullptr;
  };
  {
    std::lock_guard lock(mu_);
    if (auto hit = lookup()) return hit;
    ++builds_;
  }
  std::shared_ptr<const HanIndex> built = build_(terms);  // outside the lock; may throw
  std::lock_guard lock(mu_);
  if (auto stored = lookup()) return stored;  // another thread stored the same terms meanwhile
  entries_.emplace_front(terms, built);
  if (entries_.size() > capacity_) entries_.pop_back();
  return built;
}

std::uint64_t IndexCache::builds() const {
  std::lock_guard lock(mu_);
  return builds_;
}

std::size_t IndexCache::size() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

std::shared_ptr<const HanIndex> han_index(const std::vector<u32>& terms) {
  return process_cache().get(terms);
}

std::uint64_t han_index_builds() { return process_cache().builds(); }

// ---- the search --------------------------------------------------------------------------------

HanHooks native_hooks(u32v raw) {
  // The word starts of the whole transcript, segmented once when first asked: the same answers
  // as asking the service offset by offset, without segmenting a long block again each time.
  auto starts = std::make_shared<std::vector<bool>>();
  return {
      [](u32v text) { return vx::hanwords::everyday_han(text); },
      [raw, starts](u32v text, std::size_t index) {
        if (text.data() != raw.data() || text.size() != raw.size())
          return vx::hanwords::starts_a_word(text, static_cast<std::int64_t>(index));
        if (starts->empty() && !raw.empty()) {
          starts->assign(raw.size(), false);
          for (const auto& [begin, end] : vx::hanwords::word_spans(raw)) (*starts)[begin] = true;
        }
        return index < starts->size() && (*starts)[index];
      },
  };
}

std::vector<Pair> han_sound_alikes(u32v raw, u32v glossary, const HanHooks& hooks) {
  const std::vector<u32> terms = han_glossary_terms(glossary);
  if (terms.empty()) return {};
  const std::shared_ptr<const HanIndex> index = han_index(terms);

  std::vector<Pair> hints;
  std::set<std::pair<u32v, u32v>> held;           // the pairs of hints (views into raw / index)
  std::unordered_map<u32v, bool> occurs;          // term -> whether it occurs in raw
  u32 scratch;
  std::size_t i = 0;
  while (i < raw.size()) {
    if (!vx::text::is_content_han(raw[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < raw.size() && vx::text::is_content_han(raw[j])) ++j;
    const std::size_t base = i;
    const u32v run = raw.substr(i, j - i);
    i = j;
    const std::vector<u32> syllables = vx::pinyin::lazy_pinyin(run);  // once per run
    const std::span<const u32> all(syllables);
    for (std::size_t n = HAN_MIN; n <= HAN_MAX; ++n) {
      if (run.size() < n) break;
      for (std::size_t s = 0; s + n <= run.size(); ++s) {
        // The syllables at s .. s+n-1 (a slice, should the reading hold fewer items).
        const std::size_t lo = std::min(s, all.size()), hi = std::min(s + n, all.size());
        const std::optional<u32v> term = index->find(all.subspan(lo, hi - lo), scratch);
        if (!term) continue;
        const u32v heard = run.substr(s, n);
        if (*term == heard) continue;
        auto [at, fresh] = occurs.try_emplace(*term, false);
        if (fresh) at->second = raw.find(*term) != u32v::npos;
        if (at->second) continue;
        if (hooks.everyday_han(heard) || hooks.everyday_han(*term)) continue;
        if (!hooks.starts_a_word(raw, base + s)) continue;
        if (held.emplace(heard, *term).second) hints.emplace_back(u32(heard), u32(*term));
      }
    }
  }
  if (hints.size() > MAX_HINTS) hints.resize(MAX_HINTS);
  return hints;
}

std::vector<Pair> han_sound_alikes(u32v raw, u32v glossary) {
  return han_sound_alikes(raw, glossary, native_hooks(raw));
}

}  // namespace vx::soundalike
