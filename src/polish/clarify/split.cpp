// Spelled-out surnames: "我姓理，木子李" -- a surname told by the characters it is written with.
#include <unordered_map>

#include "polish/clarify/clarify.hpp"
#include "polish/clarify/tables.hpp"

namespace vx::clarify {

std::optional<u32> apply_split(u32v text) {
  const Split& p = tables().split;
  // Where each surname first occurs in the text, found once per surname and call, so a text
  // with many spelled forms is still read in linear time.
  std::unordered_map<char32_t, std::size_t> first;
  auto first_at = [&](char32_t c) {
    auto it = first.find(c);
    if (it == first.end()) it = first.emplace(c, text.find(c)).first;
    return it->second;
  };
  std::optional<u32> result;
  p.re.each(text, [&](const vx::re::Match& m) {
    const u32v right = Tables::surname_of(m.group(p.split));
    if (m.matched(p.z)) {
      const u32v z = m.group(p.z);
      if (z != right && !same_sound(z, right)) return true;
    }
    const std::size_t start = m.start();
    // Already written as meant somewhere ahead: only the spelled form goes.
    if (first_at(right[0]) < start) {
      result = cut(text, static_cast<std::int64_t>(start), static_cast<std::int64_t>(m.end()));
      return false;
    }
    for (std::size_t i = start; i-- > 0;) {
      if (same_sound(text.substr(i, 1), right)) {
        u32 rest = cut(text, static_cast<std::int64_t>(start), static_cast<std::int64_t>(m.end()));
        rest.replace(i, 1, right);  // the cut leaves every character ahead in its place
        result = std::move(rest);
        return false;
      }
    }
    return true;
  });
  return result;
}

}  // namespace vx::clarify
