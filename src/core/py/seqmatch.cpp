// SequenceMatcher over two str (code points) and TokenSequenceMatcher over two lists of str.
// Results are difflib's, as plain tuples: find_longest_match -> (i, j, k), get_matching_blocks
// -> [(i, j, k), ...], get_opcodes -> [(tag, i1, i2, j1, j2), ...], ratio -> float.
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string_view.h>
#include <nanobind/stl/tuple.h>
#include <nanobind/stl/vector.h>

#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/py/bind.hpp"
#include "core/seqmatch.hpp"
#include "py/text.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::corepy {
namespace {

using Triple = std::tuple<std::size_t, std::size_t, std::size_t>;
using Op = std::tuple<std::string_view, std::size_t, std::size_t, std::size_t, std::size_t>;

// Owns both sequences; the matcher views them. The mutex serialises Python threads that share
// one matcher (it is taken with the GIL released).
template <class Seq>
struct Owned {
  using T = typename Seq::value_type;
  Seq a, b;
  seqmatch::SequenceMatcher<T> m;
  std::mutex mu;
  Owned(Seq a_, Seq b_)
      : a(std::move(a_)), b(std::move(b_)), m({a.data(), a.size()}, {b.data(), b.size()}) {}
};

template <class Seq>
void bind_matcher(nb::module_& m, const char* name, const char* doc) {
  using O = Owned<Seq>;
  nb::class_<O>(m, name, doc)
      .def(
          "__init__",
          [](O* self, Seq a, Seq b) {
            nb::gil_scoped_release r;
            new (self) O(std::move(a), std::move(b));
          },
          "a"_a, "b"_a)
      .def(
          "find_longest_match",
          [](O& s, std::size_t alo, std::optional<std::size_t> ahi, std::size_t blo,
             std::optional<std::size_t> bhi) {
            nb::gil_scoped_release r;
            std::lock_guard lock(s.mu);
            auto x = s.m.find_longest_match(alo, ahi.value_or(s.a.size()), blo,
                                            bhi.value_or(s.b.size()));
            return Triple{x.a, x.b, x.size};
          },
          "alo"_a = 0, "ahi"_a = nb::none(), "blo"_a = 0, "bhi"_a = nb::none())
      .def("get_matching_blocks",
           [](O& s) {
             std::vector<Triple> out;
             nb::gil_scoped_release r;
             std::lock_guard lock(s.mu);
             for (const auto& x : s.m.matching_blocks()) out.emplace_back(x.a, x.b, x.size);
             return out;
           })
      .def("get_opcodes",
           [](O& s) {
             std::vector<Op> out;
             nb::gil_scoped_release r;
             std::lock_guard lock(s.mu);
             for (const auto& o : s.m.opcodes())
               out.emplace_back(seqmatch::tag_name(o.tag), o.i1, o.i2, o.j1, o.j2);
             return out;
           })
      .def("ratio", [](O& s) {
        nb::gil_scoped_release r;
        std::lock_guard lock(s.mu);
        return s.m.ratio();
      });
}

}  // namespace

void bind_seqmatch(nb::module_& m) {
  bind_matcher<std::u32string>(
      m, "SequenceMatcher",
      "difflib.SequenceMatcher(None, a, b, autojunk=False) over two str (code points).");
  bind_matcher<std::vector<std::u32string>>(
      m, "TokenSequenceMatcher",
      "difflib.SequenceMatcher(None, a, b, autojunk=False) over two lists of str (tokens).");
}

}  // namespace vx::corepy
