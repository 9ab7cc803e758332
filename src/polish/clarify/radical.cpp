// Radical descriptions: "我姓江，三点水的江" -- a character already written, described again.
#include <map>

#include "polish/clarify/clarify.hpp"
#include "polish/clarify/tables.hpp"

namespace vx::clarify {

std::optional<u32> apply_radical(u32v text) {
  const Tables& t = tables();
  // Where each described character first occurs, found once per character and call, so a text
  // with many descriptions is still read in linear time.
  std::map<u32, std::size_t, std::less<>> first;
  std::optional<u32> result;
  t.radical.each(text, [&](const vx::re::Match& m) {
    const u32v z = m.group(t.radical_z);
    auto it = first.find(z);
    if (it == first.end()) it = first.emplace(u32(z), text.find(z)).first;
    if (it->second == u32v::npos || it->second + z.size() > m.start()) return true;
    result = cut(text, static_cast<std::int64_t>(m.start()), static_cast<std::int64_t>(m.end()));
    return false;
  });
  return result;
}

}  // namespace vx::clarify
