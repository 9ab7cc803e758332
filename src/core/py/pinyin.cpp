#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <cstdint>

#include "core/pinyin.hpp"
#include "core/py/bind.hpp"
#include "py/text.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::corepy {

void bind_pinyin(nb::module_& m) {
  m.def(
      "lazy_pinyin",
      [](const std::u32string& text) {
        nb::gil_scoped_release unlocked;
        return pinyin::lazy_pinyin(text);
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
