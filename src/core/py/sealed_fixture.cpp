// voxtrel._core.sealed_fixture: a test-only sealed table (tests/data/sealed_fixture.txt), sealed
// at build time exactly as a module's sealed.txt is, to test sealing and opening end to end.
//   _VOXTREL_SEALED      the sealed entries, a tuple of bytes (vx::py::sealed_tuple)
//   NAMES                the constant names from the headers, a tuple of str
//   open_all()           list of texts through vx::py::open_all_via_python (voxtrel.assets'
//                        _voxtrel_s, looked up at the call)
//   open_one(index)      one text through the C++ twin (vx::py::open_one), GIL released
//   open_blob(blob)      any bytes through the C++ twin: shows how a SealError thrown in another
//                        module's C++ code reaches Python (ValueError, once voxtrel.assets is
//                        loaded, as it is in every module that holds sealed texts)
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include "core/py/bind.hpp"
#include "py/sealed.hpp"
#include "py/text.hpp"
#include "sealed/fixture.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::corepy {

void bind_sealed_fixture(nb::module_& m) {
  namespace fx = vx::sealed::fixture;
  nb::module_ sub = m.def_submodule("sealed_fixture", "A test-only sealed table.");
  sub.attr("_VOXTREL_SEALED") = vx::py::sealed_tuple(fx::kEntries, fx::kCount);
  nb::list names;
  for (std::string_view n : fx::kNames) names.append(nb::str(n.data(), n.size()));
  sub.attr("NAMES") = nb::tuple(names);
  sub.def("open_all", [] { return vx::py::open_all_via_python(fx::kEntries, fx::kCount); });
  sub.def(
      "open_one",
      [](std::size_t index) {
        if (index >= fx::kCount) throw nb::index_error("no such sealed entry");
        nb::gil_scoped_release release;
        return vx::py::open_one(fx::kEntries[index]);
      },
      "index"_a);
  sub.def(
      "open_blob",
      [](nb::bytes blob) {
        std::string_view b(blob.c_str(), blob.size());
        nb::gil_scoped_release release;
        return vx::py::open_one(b);
      },
      "blob"_a);
}

}  // namespace vx::corepy
