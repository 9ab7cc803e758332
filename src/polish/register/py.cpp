// voxtrel.polish.register: the Python face of the register tests (register.hpp). Conversion,
// GIL release, argument names and defaults only.
#include <nanobind/nanobind.h>

#include <string>
#include <vector>

#include "polish/register/register.hpp"
#include "py/hooks.hpp"
#include "py/module.hpp"
#include "py/sealed.hpp"
#include "py/cast.hpp"
#include "sealed/register_tests.hpp"

namespace nb = nanobind;
using namespace nb::literals;
namespace reg = vx::reg;
namespace sealed = vx::sealed::register_tests;

namespace {

template <std::size_t N>
nb::tuple words_tuple(const std::array<std::u32string_view, N>& words) {
  nb::list out;
  for (std::u32string_view w : words) out.append(vx::py::from_u32(w));
  return nb::tuple(out);
}

// is_work_chat and formats_like_ai share their arguments.
using Test = bool (*)(std::u32string_view, std::span<const std::u32string_view>,
                      std::u32string_view, std::u32string_view);

auto register_test(Test test) {
  return [test](const std::u32string& raw, const std::vector<std::u32string>& visible,
                const std::u32string& title, const std::u32string& before) {
    // The test itself looks at the last CONTEXT_MESSAGES of them only.
    const std::vector<std::u32string_view> shown(visible.begin(), visible.end());
    nb::gil_scoped_release nogil;
    return test(raw, shown, title, before);
  };
}

}  // namespace

VX_MODULE(register, m) {
  m.doc() = "Register tests for chat messages: work or casual, and whether a message is a list.";
  m.attr("WORK_WORDS") = words_tuple(reg::WORK_WORDS);
  m.attr("CASUAL_WORDS") = words_tuple(reg::CASUAL_WORDS);
  m.attr("WORK_TITLE_WORDS") = words_tuple(reg::WORK_TITLE_WORDS);
  m.attr("_ENUMERATION") = words_tuple(reg::ENUMERATION);
  m.attr("LONG_MESSAGE") = reg::LONG_MESSAGE;
  m.attr("CONTEXT_MESSAGES") = reg::CONTEXT_MESSAGES;
  m.attr("AI_FORMAT_MIN") = reg::AI_FORMAT_MIN;

  // The two load-time patterns are opened by voxtrel.assets._voxtrel_s, in index order; an
  // error it raises, or a pattern that does not compile, fails the import.
  m.attr("_VOXTREL_SEALED") = vx::py::sealed_tuple(sealed::kEntries, sealed::kCount);
  m.attr("_SEALED_NAMES") = vx::py::sealed_names(sealed::kNames);
  nb::object opener = nb::module_::import_("voxtrel.assets").attr("_voxtrel_s");
  const std::u32string ordinals =
      vx::py::to_u32(opener(vx::py::sealed_bytes(sealed::entry(sealed::Id::kOrdinals))));
  const std::u32string report_head =
      vx::py::to_u32(opener(vx::py::sealed_bytes(sealed::entry(sealed::Id::kReportHead))));
  reg::install(ordinals, report_head);
  // Python's view of the same two patterns, for callers that inspect them.
  nb::module_ re = nb::module_::import_("re");
  m.attr("_ORDINALS") = re.attr("compile")(vx::py::from_u32(ordinals));
  m.attr("_REPORT_HEAD") = re.attr("compile")(vx::py::from_u32(report_head));

  m.def("_count", [](const std::u32string& text, const std::vector<std::u32string_view>& list) {
    nb::gil_scoped_release nogil;
    return reg::count(text, list);
  }, "text"_a, "words"_a);
  m.def("is_work_chat", register_test(&reg::is_work_chat), "raw"_a,
        "visible"_a = nb::tuple(), "title"_a = "", "before"_a = "");
  m.def("formats_like_ai", register_test(&reg::formats_like_ai), "raw"_a,
        "visible"_a = nb::tuple(), "title"_a = "", "before"_a = "");
  m.def("chat_lists", [](const std::u32string& raw) {
    nb::gil_scoped_release nogil;
    // The item separator is opened anew at each use, by whatever voxtrel.assets._voxtrel_s is
    // at that moment; its error reaches the caller unchanged.
    return reg::chat_lists(raw, [] {
      nb::gil_scoped_acquire gil;
      nb::object open = nb::module_::import_("voxtrel.assets").attr("_voxtrel_s");
      return vx::py::to_u32(open(vx::py::sealed_bytes(sealed::entry(sealed::Id::kItemSeparator))));
    });
  }, "raw"_a);

  // Test hook: every compiled pattern as (name, source, flags).
  m.def("_patterns", [] { return vx::py::pattern_list(reg::tables().patterns()); });
}
