// voxtrel.polish.refiner: the Python face of the text clean-up rules. Conversion, GIL release,
// argument names and defaults only; the rules live in the C++ library (refiner.hpp).
#include <nanobind/nanobind.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include "polish/refiner/refiner.hpp"
#include "polish/refiner/tables.hpp"
#include "outside/numbers/numbers.hpp"
#include "py/hooks.hpp"
#include "py/module.hpp"
#include "py/sealed.hpp"
#include "py/cast.hpp"
#include "py/gil.hpp"
#include "sealed/refiner.hpp"

namespace nb = nanobind;
using namespace nb::literals;
namespace rf = vx::refiner;
using rf::u32;

namespace {

// One number rewrite of voxtrel.polish.numbers: the C++ function itself when the module still
// holds its own native function under that name, otherwise the Python callable found there,
// called with the GIL taken around the call only. The callable is kept for the life of the
// process, like the tables that hold it.
std::function<u32(rf::u32v)> bind_rewrite(nb::handle numbers, nb::handle natives, const char* name,
                                         std::size_t index, u32 (*native)(rf::u32v)) {
  nb::object fn = numbers.attr(name);  // a missing rewrite fails the load
  if (natives.is_valid() && !natives.is_none() && fn.is(natives[index])) return native;
  PyObject* held = fn.release().ptr();
  return [held](rf::u32v s) -> u32 {
    nb::gil_scoped_acquire gil;
    nb::object out = nb::handle(held)(vx::py::from_u32(s));
    return vx::py::to_u32(out);
  };
}

void load(nb::module_& m) {
  namespace sealed = vx::sealed::refiner;
  m.attr("_VOXTREL_SEALED") = vx::py::sealed_tuple(sealed::kEntries, sealed::kCount);
  m.attr("_SEALED_NAMES") = vx::py::sealed_names(sealed::kNames);
  nb::module_ numbers = nb::module_::import_("voxtrel.polish.numbers");
  nb::object natives = nb::getattr(numbers, "_NATIVE", nb::none());
  rf::NumberRewrites rewrites{
      bind_rewrite(numbers, natives, "write_digits", 0, &vx::numbers::write_digits),
      bind_rewrite(numbers, natives, "spell_digits", 1, &vx::numbers::spell_digits),
      bind_rewrite(numbers, natives, "group_mobile", 2, &vx::numbers::group_mobile),
      bind_rewrite(numbers, natives, "half_hour", 3, &vx::numbers::half_hour),
  };
  // Each sealed entry is opened once, in index order, by voxtrel.assets._voxtrel_s; an error
  // it raises fails the import unchanged.
  rf::SealedTexts opened(vx::py::open_all_via_python(sealed::kEntries, sealed::kCount));
  rf::install(opened, std::move(rewrites));
}

// The text-to-text rule of refiner.hpp (fillers.hpp and friends overload the same names with
// an explicit-tables form).
using TextRule = u32 (*)(rf::u32v);

// Every rule runs without the GIL (arguments are converted before, results after).
const auto kNoGil = nb::call_guard<nb::gil_scoped_release>();

}  // namespace

VX_MODULE(refiner, m) {
  m.doc() = "Text clean-up rules: finishing Chinese text by fixed rules.";
  load(m);
  m.attr("CHAT_LONG_CHARS") = rf::CHAT_LONG_CHARS;
  m.attr("OPENER_MIN_BODY") = rf::OPENER_MIN_BODY;

  // Unwrapping.
  // Short calls keep the GIL: taking it back from other threads would cost more than the work.
  m.def("clean", [](const u32& text, vx::py::Flag strip_wrappers) {
    vx::py::release_for nogil(text.size());
    return rf::clean(text, strip_wrappers);
  }, "text"_a, "strip_wrappers"_a = true);
  m.def("wrapped_start", &rf::wrapped_start, "text"_a, kNoGil);
  m.def("_unwrap", &rf::unwrap, "text"_a, kNoGil);
  m.def("_strip_fence", &rf::strip_fence, "text"_a, kNoGil);
  m.def("_strip_label", &rf::strip_label, "text"_a, kNoGil);
  m.def("_strip_quotes", &rf::strip_quotes, "text"_a, kNoGil);
  m.def("_tidy_whitespace", &rf::tidy_whitespace, "text"_a, kNoGil);

  // Pipeline. The number rewrites may be Python callables: they take the GIL themselves.
  m.def("normalize", vx::py::typed<&rf::normalize>, "text"_a, "app_kind"_a = "other", "strip_wrappers"_a = true,
        "spaced"_a = true, kNoGil);
  m.def("normalize_partial", vx::py::typed<&rf::normalize_partial>, "text"_a, "app_kind"_a = "other",
        "spaced"_a = true, kNoGil);

  // Spacing and full-width punctuation.
  m.def("space_han_latin", &rf::space_han_latin, "text"_a, kNoGil);
  m.def("_fullwidth_punctuation", &rf::fullwidth_punctuation, "text"_a, kNoGil);
  m.def("_spacing_spans", &rf::spacing_spans, "text"_a, kNoGil);
  m.def("_tight_han_latin", vx::py::typed<&rf::tight_han_latin>, "text"_a, "terminal"_a = false, kNoGil);

  // End punctuation.
  m.def("_question_mark", &rf::question_mark, "text"_a, kNoGil);
  m.def("_ends_with_one_period", &rf::ends_with_one_period, "text"_a, kNoGil);
  m.def("_drop_item_period", &rf::drop_item_period, "line"_a, kNoGil);
  m.def("_final_punctuation", &rf::final_punctuation, "text"_a, "app_kind"_a, kNoGil);

  // Sure homophones.
  m.def("fix_sure_homophones", &rf::fix_sure_homophones, "text"_a, kNoGil);

  // Spoken fillers and extras.
  m.def("drop_leading_filler", TextRule(&rf::drop_leading_filler), "text"_a, kNoGil);
  m.def("drop_trailing_hum", TextRule(&rf::drop_trailing_hum), "text"_a, kNoGil);
  m.def("trim_spoken_extras", TextRule(&rf::trim_spoken_extras), "text"_a, kNoGil);
  m.def("_drop_medial_particles", TextRule(&rf::drop_medial_particles), "text"_a, kNoGil);
  m.attr("LEAD_FILLER_MIN_REST") = rf::LEAD_FILLER_MIN_REST;

  // List markers and single-item lists.
  m.def("number_bullets", TextRule(&rf::number_bullets), "text"_a, kNoGil);
  m.def("colon_before_list", TextRule(&rf::colon_before_list), "text"_a, kNoGil);
  m.def("space_before_list", TextRule(&rf::space_before_list), "text"_a, kNoGil);
  m.def("standardize_single_item_marker", TextRule(&rf::standardize_single_item_marker), "text"_a, kNoGil);
  m.def("single_item_paragraphs", [](const u32& text, std::optional<u32> list_source) {
    nb::gil_scoped_release nogil;
    std::optional<rf::u32v> source;
    if (list_source) source = *list_source;
    return rf::single_item_paragraphs(text, source);
  }, "text"_a, nb::kw_only(), "list_source"_a = nb::none());
  m.def("_single_item_indices", [](const std::vector<u32>& lines) {
    nb::gil_scoped_release nogil;
    return rf::single_item_indices(lines);
  }, "lines"_a);

  // Letter sign-off and opener line.
  m.def("letter_signoff", &rf::letter_signoff, "text"_a, kNoGil);
  m.def("opener_lead", &rf::opener_lead, "text"_a, kNoGil);
  m.def("opener_line", &rf::opener_line, "text"_a, kNoGil);
  m.def("_drop_repeated_opener", &rf::drop_repeated_opener, "body"_a, kNoGil);

  // Chat style and sentence joining.
  m.def("_chat_style", &rf::chat_style, "text"_a, kNoGil);
  m.def("_chat_paragraphs", &rf::chat_paragraphs, "body"_a, kNoGil);
  m.def("_join_lines", &rf::join_lines, "lines"_a, kNoGil);
  m.def("_chat_sentences", &rf::chat_sentences, "body"_a, kNoGil);
  m.def("_chat_join", &rf::chat_join, "left"_a, "right"_a, kNoGil);
  m.def("_join_chat", [](const std::vector<std::pair<u32, vx::py::Flag>>& sentences) {
    std::vector<rf::ChatSentence> list(sentences.begin(), sentences.end());
    nb::gil_scoped_release nogil;
    return rf::join_chat(list);
  }, "sentences"_a);

  // Sentence breaks and opaque spans.
  m.def("restore_sentence_breaks", &rf::restore_sentence_breaks, "text"_a, "raw"_a, kNoGil);
  m.def("opaque_spans", &rf::opaque_spans, "text"_a, kNoGil);

  // Test hook: every compiled pattern as (name, source, flags).
  m.def("_patterns", [] { return vx::py::pattern_list(rf::tables().patterns()); });
}
