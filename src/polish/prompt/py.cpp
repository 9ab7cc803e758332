// voxtrel.polish.prompt: the Python face of prompt building (prompt.hpp). Conversion, GIL
// release, argument names and defaults only.
//
// The module never imports the polisher: a request is any object with the request record's
// attributes, read by name (py/request.hpp).
#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "polish/prompt/prompt.hpp"
#include "polish/prompt/fill.hpp"
#include "py/gil.hpp"
#include "py/hooks.hpp"
#include "py/module.hpp"
#include "py/request.hpp"
#include "py/sealed.hpp"
#include "py/cast.hpp"
#include "sealed/prompt.hpp"

namespace nb = nanobind;
using namespace nb::literals;
namespace pr = vx::prompt;
namespace sealed = vx::sealed::prompt;
using pr::u32;

namespace {

const auto kNoGil = nb::call_guard<nb::gil_scoped_release>();

template <class Table>
nb::dict as_dict(const Table& table) {
  nb::dict d;
  for (const auto& [k, v] : table) d[vx::py::from_u32(k)] = vx::py::from_u32(v);
  return d;
}

// Texts opened at their moment of use go through whatever voxtrel.assets._voxtrel_s is then,
// and template files through voxtrel.assets.read_text, each with the GIL taken for the call.
pr::Hooks python_hooks(nb::handle template_dir) {
  nb::object dir = nb::borrow(template_dir);
  PyObject* held_dir = dir.release().ptr();  // kept for the life of the process, like the tables
  return {
      [](pr::Sealed id) {
        nb::gil_scoped_acquire gil;
        nb::object open = nb::module_::import_("voxtrel.assets").attr("_voxtrel_s");
        return vx::py::to_u32(open(vx::py::sealed_bytes(sealed::entry(id))));
      },
      [held_dir](const std::filesystem::path& path) {
        nb::gil_scoped_acquire gil;
        nb::object read = nb::module_::import_("voxtrel.assets").attr("read_text");
        nb::object full = nb::handle(held_dir) / nb::str(path.filename().c_str());
        return vx::py::to_u32(read(full));
      },
  };
}

void load(nb::module_& m) {
  m.attr("_VOXTREL_SEALED") = vx::py::sealed_tuple(sealed::kEntries, sealed::kCount);
  m.attr("_SEALED_NAMES") = vx::py::sealed_names(sealed::kNames);
  // Entries used at load are opened once, in index order, by voxtrel.assets._voxtrel_s; an
  // error it raises fails the import unchanged. The entries opened at each use stay sealed.
  nb::object opener = nb::module_::import_("voxtrel.assets").attr("_voxtrel_s");
  auto at_use = [](std::size_t i) {
    const auto id = static_cast<pr::Sealed>(i);
    return id == pr::Sealed::kUnknownMode ||
           (id >= pr::Sealed::kBeforeHeading && id <= pr::Sealed::kTaskTail) ||
           id >= pr::Sealed::kLengthLead;
  };
  std::vector<u32> opened(sealed::kCount);
  for (std::size_t i = 0; i < sealed::kCount; ++i)
    if (!at_use(i)) opened[i] = vx::py::to_u32(opener(vx::py::sealed_bytes(sealed::kEntries[i])));

  // TEMPLATE_DIR: "templates" in the folder of this module's own file.
  nb::object path = nb::module_::import_("pathlib").attr("Path");
  nb::object dir = path(m.attr("__file__")).attr("parent") / nb::str("templates");
  const pr::Tables& t = pr::install(
      opened, std::filesystem::path(nb::cast<std::string>(nb::str(dir))), python_hooks(dir));

  m.attr("TEMPLATE_DIR") = dir;
  nb::dict templates;
  for (const auto& [mode, file] : pr::TEMPLATES)
    templates[vx::py::from_u32(mode)] = nb::str(file.data(), file.size());
  m.attr("TEMPLATES") = templates;
  m.attr("EMPTY_GLOSSARY") = vx::py::from_u32(t.empty_glossary);
  m.attr("LANGUAGE_NAMES") = as_dict(t.language_names);
  m.attr("KIND_LABELS") = as_dict(t.kind_labels);
  m.attr("TASK_NOUNS") = as_dict(t.task_nouns);
  m.attr("DEFAULT_TASK_NOUN") = vx::py::from_u32(t.default_task_noun);
  m.attr("RAW_OPEN") = vx::py::from_u32(pr::RAW_OPEN);
  m.attr("RAW_CLOSE") = vx::py::from_u32(pr::RAW_CLOSE);
  m.attr("BEFORE_OPEN") = vx::py::from_u32(pr::BEFORE_OPEN);
  m.attr("BEFORE_CLOSE") = vx::py::from_u32(pr::BEFORE_CLOSE);
  m.attr("AFTER_OPEN") = vx::py::from_u32(pr::AFTER_OPEN);
  m.attr("AFTER_CLOSE") = vx::py::from_u32(pr::AFTER_CLOSE);
  // The compiled patterns, as Python's re sees the same sources and flags.
  nb::module_ re = nb::module_::import_("re");
  m.attr("_MARKER") = re.attr("compile")(vx::py::from_u32(t.marker.pattern()), re.attr("I"));
  m.attr("MAX_BEFORE_CHARS") = pr::MAX_BEFORE_CHARS;
  m.attr("MAX_AFTER_CHARS") = pr::MAX_AFTER_CHARS;
  m.attr("MAX_LABEL_CHARS") = pr::MAX_LABEL_CHARS;
  m.attr("MAX_PROMPT_TERMS") = pr::MAX_PROMPT_TERMS;
  m.attr("MAX_TERMS_CHARS") = pr::MAX_TERMS_CHARS;
  m.attr("SEGMENT_NOTE") = vx::py::from_u32(t.segment_note);
  m.attr("SEGMENT_LIST_START") = vx::py::from_u32(t.segment_list_start);
  m.attr("SEGMENT_LIST_GOES_ON") = vx::py::from_u32(t.segment_list_goes_on);
  nb::dict rules;
  for (const auto& [mode, inner] : t.pronoun_rules) rules[vx::py::from_u32(mode)] = as_dict(inner);
  m.attr("PRONOUN_RULES") = rules;
  m.attr("_COUNTED") = re.attr("compile")(vx::py::from_u32(t.counted.pattern()));
  m.attr("ONLY_TRANSLATE_NOTE") = vx::py::from_u32(t.only_translate_note);
  m.attr("LONGFORM_STRUCTURE_MIN_CHARS") = pr::LONGFORM_STRUCTURE_MIN_CHARS;
  m.attr("SHORT_KEEP_MAX_CHARS") = pr::SHORT_KEEP_MAX_CHARS;
  m.attr("_SHORT_FILLERS") = re.attr("compile")(vx::py::from_u32(t.short_fillers.pattern()));
  m.attr("SHORT_KEEP_NOTE") = vx::py::from_u32(t.short_keep_note);
  m.attr("LONGFORM_FILLER_NOTE") = vx::py::from_u32(t.longform_filler_note);
  m.attr("LONGFORM_STRUCTURE_NOTE") = vx::py::from_u32(t.longform_structure_note);
  m.attr("ORDINAL_PARAGRAPHS_NOTE") = vx::py::from_u32(t.ordinal_paragraphs_note);
  m.attr("LONG_ITEM_CHARS") = pr::LONG_ITEM_CHARS;
  m.attr("_ITEM_ORDINAL") = re.attr("compile")(vx::py::from_u32(t.item_ordinal.pattern()));
}

// A C++ error that Python sees as its own: an unknown mode is a ValueError.
template <class F>
auto mapping_errors(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const pr::UnknownMode& e) {
    throw nb::value_error(e.what());
  } catch (const pr::FillError& e) {
    throw nb::value_error(e.what());
  }
}

}  // namespace

VX_MODULE(prompt, m) {
  m.doc() = "Prompt building: the system prompt of a mode and the user message of a request.";
  load(m);

  m.def("language_name", &pr::language_name, "code"_a, kNoGil);
  m.def("_shield", &pr::shield, "text"_a, kNoGil);
  m.def("_template", [](const u32& mode) {
    nb::gil_scoped_release nogil;
    return mapping_errors([&] { return pr::template_text(mode); });
  }, "mode"_a);
  m.def("build_system_prompt", [](const u32& mode, const u32& target_lang, const u32& glossary,
                                  const u32& pronoun_default) {
    nb::gil_scoped_release nogil;
    return mapping_errors(
        [&] { return pr::build_system_prompt(mode, target_lang, glossary, pronoun_default); });
  }, "mode"_a, "target_lang"_a = "en", "glossary"_a = "", "pronoun_default"_a = "");
  m.def("ordinal_paragraphs", &pr::ordinal_paragraphs, "raw"_a, kNoGil);
  m.def("build_user_message", [](nb::handle request) {
    const vx::polish::Request r = vx::py::read_request(request);
    nb::gil_scoped_release nogil;
    return mapping_errors([&] { return pr::build_user_message(r); });
  }, "request"_a);
  m.def("_scene", [](nb::handle request) {
    const vx::polish::Request r = vx::py::read_request(request);
    nb::gil_scoped_release nogil;
    return mapping_errors([&] { return pr::scene(r); });
  }, "request"_a);
  m.def("_terms_line", [](const std::vector<u32>& terms) {
    nb::gil_scoped_release nogil;
    return pr::terms_line(terms);
  }, "terms"_a);
  m.def("_one_line", &pr::one_line, "text"_a, kNoGil);

  // Test hook: every compiled pattern as (name, source, flags).
  m.def("_patterns", [] { return vx::py::pattern_list(pr::tables().patterns()); });
}
