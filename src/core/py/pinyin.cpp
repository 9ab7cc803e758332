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

// The result list, built under the GIL. A syllable (a short lower-case ASCII item) is one of a
// few hundred texts: each is made into a str once and shared after, so the GIL is held for a
// reference count per item rather than a new object; with the GIL the part of a call no other
// thread can share, that is what lets long calls scale with threads. Used with the GIL held;
// the shared strs live as long as the process.
nb::list items_to_list(const std::vector<std::u32string>& items) {
  static auto* syllables = new std::unordered_map<std::uint32_t, PyObject*>;
  // A syllable's key: its letters, five bits each (1-26), which also tells its length.
  const auto key_of = [](const std::u32string& item) -> std::uint32_t {
    if (item.empty() || item.size() > 6) return 0;
    std::uint32_t key = 0;
    for (char32_t c : item) {
      if (c < U'a' || c > U'z') return 0;
      key = key << 5 | static_cast<std::uint32_t>(c - U'a' + 1);
    }
    return key;
  };
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(items.size()));
  if (!list) throw nb::python_error();
  nb::list out = nb::steal<nb::list>(list);
  for (std::size_t i = 0; i < items.size(); ++i) {
    PyObject* item = nullptr;
    if (const std::uint32_t key = key_of(items[i])) {
      auto [it, fresh] = syllables->try_emplace(key, nullptr);
      if (fresh) it->second = vx::py::from_u32(items[i]).release().ptr();
      item = Py_NewRef(it->second);
    } else {
      item = vx::py::from_u32(items[i]).release().ptr();
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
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
