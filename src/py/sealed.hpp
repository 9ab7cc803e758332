// Binding helpers for every module that holds sealed texts (a table generated from its
// sealed.txt by voxtrel_sealed_table: vx::sealed::<ns>::kEntries / kCount).
//
//   sealed_tuple(entries, n)         the module's _VOXTREL_SEALED: a tuple of n bytes objects,
//                                    in index order. Also imports voxtrel.assets: a module that
//                                    holds sealed texts does not load without it, and loading it
//                                    makes a vx::assets::SealError raised in any binding a
//                                    ValueError. Needs the GIL.
//   open_all_via_python(entries, n)  opens the module's load-time entries the way the module
//                                    promises: imports voxtrel.assets, looks up its attribute
//                                    _voxtrel_s once, now (so a test may replace it), and calls
//                                    it once per entry, in index order, with the entry as bytes.
//                                    Each result must be a str (TypeError otherwise). Any Python
//                                    exception propagates unchanged as nb::python_error. Needs
//                                    the GIL.
//   load_sealed(m, entries, n)       the two above at a module's load: sets m's _VOXTREL_SEALED,
//                                    then opens every entry through voxtrel.assets._voxtrel_s
//                                    and returns the texts in index order. Needs the GIL.
//   open_one(entry)                  for C++ code at the moment of use: vx::assets::open_sealed
//                                    (throws vx::assets::SealError, a ValueError in Python). No
//                                    GIL needed; thread-safe.
#pragma once

#include <nanobind/nanobind.h>

#include <string>
#include <string_view>
#include <vector>

#include "outside/assets/assets.hpp"
#include "py/text.hpp"

namespace vx::py {

namespace nb = nanobind;

inline nb::bytes sealed_bytes(std::string_view entry) {
  return nb::bytes(entry.data(), entry.size());
}

inline nb::tuple sealed_tuple(const std::string_view* entries, std::size_t n) {
  nb::module_::import_("voxtrel.assets");
  PyObject* t = PyTuple_New(static_cast<Py_ssize_t>(n));
  if (!t) throw nb::python_error();
  nb::tuple out = nb::steal<nb::tuple>(t);
  for (std::size_t i = 0; i < n; ++i)
    PyTuple_SET_ITEM(t, static_cast<Py_ssize_t>(i), sealed_bytes(entries[i]).release().ptr());
  return out;
}

inline std::vector<std::u32string> open_all_via_python(const std::string_view* entries,
                                                       std::size_t n) {
  nb::object opener = nb::module_::import_("voxtrel.assets").attr("_voxtrel_s");
  std::vector<std::u32string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(to_u32(opener(sealed_bytes(entries[i]))));
  return out;
}

inline std::vector<std::u32string> load_sealed(nb::module_& m, const std::string_view* entries,
                                               std::size_t n) {
  m.attr("_VOXTREL_SEALED") = sealed_tuple(entries, n);
  return open_all_via_python(entries, n);
}

inline std::u32string open_one(std::string_view entry) {
  return vx::assets::open_sealed(entry);
}

}  // namespace vx::py
