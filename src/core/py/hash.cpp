#include <nanobind/stl/string.h>

#include "core/hash.hpp"
#include "core/py/bind.hpp"
#include "py/text.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::corepy {
namespace {

// Defines `name` for bytes (hashed as given) and for str (hashed as its UTF-8 encoding);
// digest is called with a std::string_view or a std::u32string_view.
template <class Digest>
void def_digest(nb::module_& m, const char* name, Digest digest) {
  m.def(
      name,
      [digest](nb::bytes b) {
        std::string_view v(b.c_str(), b.size());
        nb::gil_scoped_release unlocked;
        return digest(v);
      },
      "data"_a);
  m.def(
      name,
      [digest](std::u32string_view s) {
        nb::gil_scoped_release unlocked;
        return digest(s);
      },
      "data"_a);
}

}  // namespace

void bind_hash(nb::module_& m) {
  def_digest(m, "sha1_hex", [](auto data) { return hash::sha1_hex(data); });
  def_digest(m, "sha256_hex", [](auto data) { return hash::sha256_hex(data); });
}

}  // namespace vx::corepy
