/*
 * Exposes core/text's helpers to Python as module functions. Each binding converts its str
 * arguments to std::u32string, or to py::Str for the strip family, and calls one core/text
 * function. The result is converted back for Python: a string, a list of strings, a count, a bool
 * or bytes.
 */
#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include "core/py/bind.hpp"
#include "core/text.hpp"
#include "py/cast.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::corepy {

namespace py = vx::py;

void bind_text(nb::module_& m) {
  using std::u32string;
  // Returns its argument unchanged, so a call exercises only the str-to-u32string conversion and
  // back.
  m.def("roundtrip", [](const u32string& s) { return s; }, "text"_a);
  // True only for a text of exactly one code point that text::is_space accepts. Both "" and a
  // two-character text give False.
  m.def("isspace_char", [](const u32string& s) { return s.size() == 1 && text::is_space(s[0]); });
  // The stripped text is a slice of the argument (the argument itself when nothing is
  // stripped), as str.strip answers.
  using Strip = text::u32v (*)(text::u32v) noexcept;
  using StripChars = text::u32v (*)(text::u32v, text::u32v) noexcept;
  // One table drives three registrations. The two function-pointer types pick the one-argument and
  // two-argument overloads of each text::strip, lstrip and rstrip.
  static const struct {
    const char* name;
    Strip plain;
    StripChars with_chars;
  } strips[] = {{"strip", text::strip, text::strip},
                {"lstrip", text::lstrip, text::lstrip},
                {"rstrip", text::rstrip, text::rstrip}};
  for (const auto& st : strips) {
    m.def(
        st.name,
        [plain = st.plain, with_chars = st.with_chars](
            const py::Str& s, const std::optional<u32string>& chars) {
          // A chars of None strips with the plain overload. Any given chars, even "", goes to
          // with_chars. slice_of maps the stripped view back onto the argument's str.
          return py::slice_of(s, chars ? with_chars(s.text, *chars) : plain(s.text));
        },
        "s"_a, "chars"_a = nb::none());
  }
  m.def(
      "split",
      [](const u32string& s, const std::optional<u32string>& sep, py::Ssize maxsplit) {
        // An empty separator is refused here, as str.split refuses it, before text::split is
        // reached. A sep of None splits on white space.
        if (sep && sep->empty()) throw nb::value_error("empty separator");
        return sep ? text::split(s, *sep, maxsplit) : text::split(s, maxsplit);
      },
      "s"_a, "sep"_a = nb::none(), "maxsplit"_a = -1);
  m.def(
      "splitlines",
      [](const u32string& s, py::Flag keepends) { return text::splitlines(s, keepends); },
      "s"_a, "keepends"_a = false);
  m.def("lines", [](const u32string& s) {
    std::vector<u32string> out;
    for (auto v : text::lines(s)) out.emplace_back(v);
    return out;
  });
  m.def("content_count", [](const u32string& s) { return text::content_count(s); });
  m.def("has_han", [](const u32string& s) { return text::has_han(s); });
  m.def(
      "decode_utf8",
      [](nb::bytes b, const std::string& errors) {
        // Only "ignore" and "strict" are recognised; any other errors value, such as
        // "surrogateescape", decodes with replace.
        text::Errors e = errors == "ignore"   ? text::Errors::ignore
                         : errors == "strict" ? text::Errors::strict
                                              : text::Errors::replace;
        return text::from_utf8(std::string_view(b.c_str(), b.size()), e);
      },
      "data"_a, "errors"_a = "replace");
  m.def("encode_utf8", [](const u32string& s) {
    std::string u = text::to_utf8(s);
    return nb::bytes(u.data(), u.size());
  });
}

}  // namespace vx::corepy
