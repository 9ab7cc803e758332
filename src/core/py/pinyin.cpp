#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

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

// The result list, built under the GIL. A reading lives in core/pinyin's static tables: each
// is made into a str once and shared after, so the GIL is held for a reference count per item
// rather than a new object, and nothing is allocated per item on either side; any other item is
// a piece of the text and becomes a str of its own. With the GIL the part of a call no other
// thread can share, that is what lets long calls scale with threads. Used with the GIL held;
// the shared strs live as long as the process.
nb::typed<nb::list, nb::str> items_to_list(std::u32string_view text,
                                           const std::vector<std::u32string_view>& items) {
  static auto* readings = new std::unordered_map<const char32_t*, PyObject*>;
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(items.size()));
  if (!list) throw nb::python_error();
  nb::list out = nb::steal<nb::list>(list);
  const char32_t* const begin = text.data();
  const char32_t* const end = begin + text.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::u32string_view item = items[i];
    PyObject* o = nullptr;
    if (item.data() >= begin && item.data() < end) {
      o = vx::py::from_u32(item).release().ptr();
    } else {
      auto [it, fresh] = readings->try_emplace(item.data(), nullptr);
      if (fresh) it->second = vx::py::from_u32(item).release().ptr();
      o = Py_NewRef(it->second);
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), o);
  }
  return nb::borrow<nb::typed<nb::list, nb::str>>(out);
}

}  // namespace

void bind_pinyin(nb::module_& m) {
  m.def(
      "lazy_pinyin",
      [](const std::u32string& text) {
        std::vector<std::u32string_view> items;
        {
          vx::py::release_for unlocked(text.size());
          items = pinyin::lazy_pinyin_views(text);
        }
        return items_to_list(text, items);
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
