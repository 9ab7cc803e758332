// voxtrel.polish.directives: the Python face of the spoken directives. Conversion, GIL release,
// argument names and defaults, and the module's constants as Python objects; the rules live in
// the C++ library (directives.hpp).
//
// The compiled patterns Python sees (_LAST_CLAUSE, _EMOJI, _STARTS_LIKE, ...) are Python re
// patterns compiled from the very texts the C++ tables compiled, so their .pattern and
// .groupindex are the module's; the operations themselves match with the C++ tables.
#include <nanobind/nanobind.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>

#include "core/text.hpp"
#include "polish/directives/directives.hpp"
#include "polish/directives/tables.hpp"
#include "py/hooks.hpp"
#include "py/module.hpp"
#include "py/records.hpp"
#include "py/sealed.hpp"
#include "py/cast.hpp"
#include "sealed/directives.hpp"

namespace nb = nanobind;
using namespace nb::literals;
namespace dv = vx::directives;
using dv::u32;

namespace {

// The module's own objects, held by the module (handles stay valid while it lives).
struct State {
  nb::handle module;
  nb::handle directive;  // the Directive class
  nb::handle compile;    // re.compile
};
State g;

// Opens piece i of the module's _VOXTREL_SEALED with voxtrel.assets._voxtrel_s as it is now
// (looked up once per call of the opener's maker, so a test may replace it).
dv::Opener python_opener() {
  nb::object opener = nb::module_::import_("voxtrel.assets").attr("_voxtrel_s");
  nb::object sealed = g.module.attr("_VOXTREL_SEALED");
  return [opener, sealed](std::size_t i) { return vx::py::to_u32(opener(sealed[i])); };
}

nb::object compiled(dv::u32v source) { return g.compile(vx::py::from_u32(source)); }
nb::object compiled(const dv::Regex& re) { return compiled(re.pattern()); }

nb::object record(const dv::Directive& d) {
  return g.directive(vx::py::from_u32(d.kind), vx::py::from_u32(d.spoken),
                     vx::py::from_u32(d.emoji), vx::py::from_u32(d.lang), vx::py::from_u32(d.tone));
}

nb::object record_or_none(const std::optional<dv::Directive>& d) {
  return d ? record(*d) : nb::none();
}

// (offset, Directive) or None from one of the two readings, run without the GIL.
nb::object found_or_none(const u32& text, std::optional<dv::Found> (*reading)(dv::u32v)) {
  std::optional<dv::Found> f;
  {
    nb::gil_scoped_release nogil;
    f = reading(text);
  }
  if (!f) return nb::none();
  return nb::make_tuple(f->first, record(f->second));
}

template <class K, class V>
nb::dict dict_of(const std::vector<std::pair<K, V>>& rows) {
  nb::dict out;
  for (const auto& [key, value] : rows) out[vx::py::from_u32(key)] = value;
  return out;
}

// Builds the tables (opening the sealed pieces in the module's order) and sets the module's
// constants. A pattern that does not compile fails the import with re.error.
void load(nb::module_& m) {
  namespace sealed = vx::sealed::directives;
  g.module = m;
  g.compile = nb::module_::import_("re").attr("compile");
  m.attr("_VOXTREL_SEALED") = vx::py::sealed_tuple(sealed::kEntries, sealed::kCount);
  m.attr("_SEALED_NAMES") = vx::py::sealed_names(sealed::kNames);
  m.attr("MAX_CHARS") = dv::MAX_CHARS;
  m.attr("MIN_BODY_CHARS") = dv::MIN_BODY_CHARS;

  const dv::Tables* built = nullptr;
  try {
    built = &dv::install(python_opener());
  } catch (const vx::re::error& e) {
    nb::object error = nb::module_::import_("re").attr("error");
    PyErr_SetObject(error.ptr(), nb::str(e.what()).ptr());
    throw nb::python_error();
  }
  const dv::Tables& t = *built;

  m.attr("_ADDRESSEE") = compiled(t.addressee);
  m.attr("_NOT_DIRECTIVE") = compiled(t.not_directive);
  m.attr("_LAST_CLAUSE") = compiled(t.last_clause);
  m.attr("_REF") = vx::py::from_u32(t.ref);
  nb::list rows;
  for (const dv::EmojiWord& row : t.emoji_words)
    rows.append(nb::make_tuple(compiled(row.word), vx::py::from_u32(row.emoji)));
  m.attr("_EMOJI_WORDS") = nb::tuple(rows);
  m.attr("_BARE_EMOJI") = vx::py::from_u32(t.bare_emoji);
  m.attr("_POSITION") = vx::py::from_u32(t.position);
  m.attr("_COUNTS") = dict_of(t.counts);
  m.attr("_LANGS") = dict_of(t.langs);
  m.attr("_TONES") = dict_of(t.tones);
  m.attr("_CONCISE") = compiled(t.concise);
  m.attr("_EMOJI") = compiled(t.emoji.re);
  m.attr("_EMOJI_LOOSE") = compiled(t.emoji_loose.re);
  m.attr("_EMOJI_BARE") = compiled(t.emoji_bare.re);
  m.attr("_EMOJI_BARE_LOOSE") = compiled(t.emoji_bare_loose.re);
  m.attr("_TRANSLATE") = compiled(t.translate.re);
  m.attr("_TRANSLATE_LOOSE") = compiled(t.translate_loose.re);
  m.attr("_TONE") = compiled(t.tone.re);
  m.attr("_TONE_LOOSE") = compiled(t.tone_loose.re);
  m.attr("_BRACKET") = compiled(t.bracket);
  m.attr("_CLAUSE_SPLIT") = compiled(t.clause_split);
  m.attr("_LIST") = compiled(t.list);

  static const vx::py::FieldSpec kFields[] = {
      {"kind", "str"},
      {"spoken", "str"},
      {"emoji", "str", vx::py::Default::value, [] { return nb::object(nb::str("")); }},
      {"lang", "str", vx::py::Default::value, [] { return nb::object(nb::str("")); }},
      {"tone", "str", vx::py::Default::value, [] { return nb::object(nb::str("")); }},
  };
  g.directive = vx::py::make_record(m, "Directive", kFields,
                                    "One spoken directive: its kind, the text it was read from, "
                                    "and its emoji, language or tone.");

  m.attr("_BARE_OK") = compiled(t.bare_ok);
  m.attr("_CORRECTION_ALONE") = compiled(t.correction_alone);
  m.attr("_CORRECTION_HEAD") = compiled(t.correction_head);
  m.attr("_CLAUSE") = compiled(t.clause);
  nb::dict starts;
  for (const auto& [kind, re] : t.starts_like) starts[vx::py::from_u32(kind)] = compiled(re);
  m.attr("_STARTS_LIKE") = starts;
  m.attr("_NEVER") = compiled(t.never);
  m.attr("_REF_ANYWHERE") = compiled(t.ref_anywhere);
  m.attr("_HELP_WORDS") = compiled(t.help_words);
}

}  // namespace

VX_MODULE(directives, m) {
  m.doc() = "Spoken directives: an instruction spoken at the end of a dictation, split off and "
            "applied.";
  load(m);

  m.def("split_directive", [](const vx::py::Str& raw) {
    std::pair<u32, std::optional<dv::Directive>> r;
    {
      nb::gil_scoped_release nogil;
      r = dv::split_directive(raw.text);
    }
    if (!r.second) return nb::make_tuple(raw.object, nb::none());  // raw itself, as it came
    return nb::make_tuple(vx::py::from_u32(r.first), record(*r.second));
  }, "raw"_a, nb::sig("def split_directive(raw: str) -> tuple[str, Directive | None]"));
  m.def("_last_clause", [](const u32& text) { return found_or_none(text, &dv::last_clause); },
        "text"_a);
  m.def("_parse", [](const u32& tail, const u32& spoken, vx::py::Flag addressed,
                     vx::py::Flag after_comma, vx::py::Flag loose) {
    std::optional<dv::Directive> r;
    {
      nb::gil_scoped_release nogil;
      r = dv::parse(tail, spoken, addressed, after_comma, loose);
    }
    return record_or_none(r);
  }, "tail"_a, "spoken"_a, "addressed"_a = false, "after_comma"_a = false, "loose"_a = false);
  m.def("_corrected", [](const u32& text) { return found_or_none(text, &dv::corrected); },
        "text"_a);

  const auto no_gil = nb::call_guard<nb::gil_scoped_release>();
  m.def("apply_emoji", &dv::apply_emoji, "text"_a, "emoji"_a, no_gil);
  m.def("bracket_target", &dv::bracket_target, "body"_a, no_gil);
  m.def("apply_bracket", &dv::apply_bracket, "text"_a, "target"_a, no_gil);
  m.def("_plain", &dv::plain, "text"_a, no_gil);

  // The builders: pattern texts assembled as the module assembles its own, opening their
  // sealed pieces anew at each call, compiled by Python's re.
  m.def("_optional", vx::py::typed<&dv::optional>, "pattern"_a, "loose"_a);
  m.def("_emoji_pattern", [](vx::py::Flag loose, const u32& what, const u32& noun) {
    return compiled(dv::emoji_source(python_opener(), dv::tables().position, loose, what, noun));
  }, "loose"_a, "what"_a = u32(dv::kDefaultWhat), "noun"_a = dv::tables().emoji_noun);
  m.def("_translate_pattern", [](vx::py::Flag loose) {
    return compiled(dv::translate_source(python_opener(), dv::tables().ref, loose));
  }, "loose"_a);
  m.def("_tone_pattern", [](vx::py::Flag loose) {
    return compiled(dv::tone_source(python_opener(), dv::tables().ref, loose));
  }, "loose"_a);

  // Test hook: every compiled pattern as (name, source, flags).
  m.def("_patterns", [] { return vx::py::pattern_list(dv::tables().patterns()); });
}
