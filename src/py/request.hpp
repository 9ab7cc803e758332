// Reading a polishing request from Python: any object with the request record's attributes
// (the polisher's PolishRequest, or a test's own record) becomes a vx::polish::Request.
//
// Each field is read by attribute name. Texts go through the str caster (a lone surrogate
// raises UnicodeEncodeError, a non-str TypeError); sequences may be any iterable; each pair is
// unpacked as Python unpacks it (ValueError for the wrong number of members); segment members
// are integers (anything with __index__); the two flags are taken for their truth. A missing
// attribute raises AttributeError. Needs the GIL.
#pragma once

#include <nanobind/nanobind.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "polish/request/request.hpp"
#include "py/cast.hpp"

namespace vx::py {

namespace nb = nanobind;

namespace detail {

inline std::vector<nb::object> unpack(nb::handle seq, const char* what) {
  nb::object fast = nb::steal(PySequence_Fast(seq.ptr(), what));
  if (!fast.is_valid()) throw nb::python_error();
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(fast.ptr());
  PyObject** items = PySequence_Fast_ITEMS(fast.ptr());
  std::vector<nb::object> out;
  out.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) out.push_back(nb::borrow(items[i]));
  return out;
}

inline std::pair<nb::object, nb::object> pair_of(nb::handle item, const char* what) {
  std::vector<nb::object> both = unpack(item, what);
  if (both.size() != 2) {
    PyErr_Format(PyExc_ValueError, "%s: expected a pair, got %zd values", what,
                 static_cast<Py_ssize_t>(both.size()));
    throw nb::python_error();
  }
  return {both[0], both[1]};
}

inline std::vector<std::u32string> texts(nb::handle seq, const char* what) {
  std::vector<std::u32string> out;
  for (const nb::object& item : unpack(seq, what)) out.push_back(to_u32(item));
  return out;
}

inline std::vector<vx::polish::TextPair> pairs(nb::handle seq, const char* what) {
  std::vector<vx::polish::TextPair> out;
  for (const nb::object& item : unpack(seq, what)) {
    auto [a, b] = pair_of(item, what);
    out.emplace_back(to_u32(a), to_u32(b));
  }
  return out;
}

inline std::int64_t integer(nb::handle h) {
  nb::object index = nb::steal(PyNumber_Index(h.ptr()));
  if (!index.is_valid()) throw nb::python_error();
  const long long v = PyLong_AsLongLong(index.ptr());
  if (v == -1 && PyErr_Occurred()) throw nb::python_error();
  return v;
}

}  // namespace detail

inline vx::polish::Request read_request(nb::handle r) {
  vx::polish::Request q;
  auto text = [&](const char* name) { return to_u32(r.attr(name)); };
  q.raw = text("raw");
  q.mode = text("mode");
  q.target_lang = text("target_lang");
  q.app_kind = text("app_kind");
  q.app_name = text("app_name");
  q.window_title = text("window_title");
  q.text_before = text("text_before");
  q.text_after = text("text_after");
  q.screen_terms = detail::texts(r.attr("screen_terms"), "screen_terms");
  q.glossary = text("glossary");
  q.sound_alikes = detail::pairs(r.attr("sound_alikes"), "sound_alikes");
  q.pack_hints = detail::pairs(r.attr("pack_hints"), "pack_hints");
  q.rejected_hints = detail::pairs(r.attr("rejected_hints"), "rejected_hints");
  q.pronoun_default = text("pronoun_default");
  q.people = detail::pairs(r.attr("people"), "people");
  auto [k, n] = detail::pair_of(r.attr("segment"), "segment");
  q.segment = {detail::integer(k), detail::integer(n)};
  q.insist_list = truth(r.attr("insist_list"));
  q.only_translate = truth(r.attr("only_translate"));
  return q;
}

}  // namespace vx::py
