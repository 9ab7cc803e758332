#include <nanobind/stl/string.h>

#include "core/hash.hpp"
#include "core/py/bind.hpp"
#include "py/text.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::corepy {

void bind_hash(nb::module_& m) {
  // bytes are hashed as given, str as its UTF-8 encoding.
  m.def(
      "sha1_hex",
      [](nb::bytes b) {
        std::string_view v(b.c_str(), b.size());
        nb::gil_scoped_release unlocked;
        return hash::sha1_hex(v);
      },
      "data"_a);
  m.def(
      "sha1_hex",
      [](std::u32string_view s) {
        nb::gil_scoped_release unlocked;
        return hash::sha1_hex(s);
      },
      "data"_a);
  m.def(
      "sha256_hex",
      [](nb::bytes b) {
        std::string_view v(b.c_str(), b.size());
        nb::gil_scoped_release unlocked;
        return hash::sha256_hex(v);
      },
      "data"_a);
  m.def(
      "sha256_hex",
      [](std::u32string_view s) {
        nb::gil_scoped_release unlocked;
        return hash::sha256_hex(s);
      },
      "data"_a);
}

}  // namespace vx::corepy
