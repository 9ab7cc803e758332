#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/pinyin.hpp"
#include "core/py/bind.hpp"
#include "py/gil.hpp"
#include "py/text.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::corepy {

namespace {

// The result list, built under the GIL. A syllable (a short lower-case ASCII item) is one of a
// few hundred texts: each is made into a str once and shared after, so the GIL is held for a
// reference count per item rather than a new object; with the GIL the part of a call no other
// thread can share, that is what lets long calls scale with threads. Used with the GIL held;
// the shared strs live as long as the process.
nb::list items_to_list(const std::vector<std::u32string>& items) {
  static auto* syllables = new std::unordered_map<std::u32string, PyObject*>;
  nb::list out;
  for (const std::u32string& item : items) {
    const bool syllable = item.size() <= 6 && std::all_of(item.begin(), item.end(), [](char32_t c) {
                            return c >= U'a' && c <= U'z';
                          });
    if (!syllable) {
      out.append(vx::py::from_u32(item));
      continue;
    }
    auto [it, fresh] = syllables->try_emplace(item, nullptr);
    if (fresh) it->second = vx::py::from_u32(item).release().ptr();
    out.append(nb::handle(it->second));
  }
  return out;
}

}  // namespace

void bind_pinyin(nb::module_& m) {
  m.def(
      "lazy_pinyin",
      [](const std::u32string& text) {
        std::vector<std::u32string> items;
        {
          vx::py::release_for unlocked(text.size());
          items = pinyin::lazy_pinyin(text);
        }
        return items_to_list(items);
      },
      "text"_a, "pypinyin.lazy_pinyin(text) with default options.");
  m.def(
      "pinyin_dict_get",
      [](std::int64_t cp) -> std::optional<std::u32string> {
        if (cp < 0 || cp > 0x10FFFF) return std::nullopt;
        auto v = pinyin::pinyin_dict(static_cast<char32_t>(cp));
        if (!v) return std::nullopt;
        return std::u32string(*v);
      },
      "cp"_a, "pypinyin's PINYIN_DICT.get(cp): the toned readings joined by ',', or None.");
  m.def(
      "to_normal", [](const std::u32string& s) { return pinyin::to_normal(s); }, "s"_a,
      "pypinyin.contrib.tone_convert.to_normal(s) with default options.");
}

}  // namespace vx::corepy
