// voxtrel.polish.soundalike: the Python face of the glossary sound-alikes (soundalike.hpp).
// Conversion, GIL release, argument names, and the callables Python hands in or may replace.
//
// `common` is any object (the signature shows the callable it is meant to be); it is called
// with the GIL taken, only when an answer is needed, and only the truth of its answer counts.
// The module's own `everyday_han` and `starts_a_word` (voxtrel.hanwords' functions, taken at
// load) are looked up on the module at each call of han_sound_alikes, so that a test may
// replace them; while they are the functions taken at load, the C++ service is called
// directly, without the GIL. Whatever a callable raises reaches the caller unchanged.
#include <nanobind/nanobind.h>

#include <memory>
#include <string>
#include <vector>

#include "polish/soundalike/soundalike.hpp"
#include "py/cast.hpp"
#include "py/gil.hpp"
#include "py/module.hpp"
#include "py/sealed.hpp"
#include "sealed/soundalike.hpp"

namespace nb = nanobind;
using namespace nb::literals;
namespace sa = vx::soundalike;
using sa::u32;
using sa::u32v;

namespace {

const auto kNoGil = nb::call_guard<nb::gil_scoped_release>();

// What Python sees: `common` as the predicate it is meant to be (any object is taken; one that
// cannot be called fails when it is asked), and the tuples the searches return.
using Predicate = nb::typed<nb::object, nb::typed<nb::callable, nb::object(const u32&)>>;
using Texts = nb::typed<nb::tuple, nb::str, nb::ellipsis>;
using Pairs = nb::typed<nb::tuple, nb::typed<nb::tuple, nb::str, nb::str>, nb::ellipsis>;
using Index = nb::typed<nb::dict, Texts, nb::str>;

// Held for the life of the process: the module (for call-time lookups) and the two functions
// taken from voxtrel.hanwords at load.
PyObject* g_module = nullptr;
PyObject* g_everyday_han = nullptr;
PyObject* g_starts_a_word = nullptr;

// A Python predicate on one text, called with the GIL taken.
auto python_predicate(nb::handle fn) {
  return [fn](u32v text) {
    vx::py::gil_acquire gil;
    return vx::py::truth(fn(vx::py::from_u32(text)));
  };
}

Texts texts_tuple(const std::vector<u32>& texts) {
  nb::list out;
  for (const u32& t : texts) out.append(vx::py::from_u32(t));
  return Texts(nb::tuple(out));
}

Pairs pairs_tuple(const std::vector<sa::Pair>& pairs) {
  nb::list out;
  for (const auto& [heard, meant] : pairs)
    out.append(nb::make_tuple(vx::py::from_u32(heard), vx::py::from_u32(meant)));
  return Pairs(nb::tuple(out));
}

}  // namespace

VX_MODULE(soundalike, m) {
  namespace sealed = vx::sealed::soundalike;
  m.doc() = "Sound-alike pairs from the glossary: Latin near misses and Han spans that sound "
            "like a Han glossary term.";
  nb::module_ hanwords = nb::module_::import_("voxtrel.hanwords");
  nb::module_ re = nb::module_::import_("re");

  // The module's constants, in load order. The alias-tail pattern is opened once, now, by
  // voxtrel.assets._voxtrel_s; an error it raises, or a pattern that does not compile, fails
  // the import.
  const u32 alias_tail = vx::py::load_sealed(m, sealed::kEntries, sealed::kCount)[0];
  m.attr("MIN_LENGTH") = sa::MIN_LENGTH;
  m.attr("MAX_LENGTH_GAP") = sa::MAX_LENGTH_GAP;
  m.attr("MAX_HINTS") = sa::MAX_HINTS;
  m.attr("_WORD") = re.attr("compile")(vx::py::from_u32(sa::WORD_PATTERN));
  m.attr("_VOWELS") = nb::frozenset(vx::py::from_u32(sa::VOWELS));
  m.attr("_ALIAS_TAIL") = re.attr("compile")(vx::py::from_u32(alias_tail));
  sa::install(alias_tail);
  m.attr("_HAN_RUN") = re.attr("compile")(vx::py::from_u32(sa::HAN_RUN_PATTERN));
  m.attr("HAN_MIN") = sa::HAN_MIN;
  m.attr("HAN_MAX") = sa::HAN_MAX;

  nb::object everyday_han = hanwords.attr("everyday_han");
  nb::object starts_a_word = hanwords.attr("starts_a_word");
  m.attr("everyday_han") = everyday_han;
  m.attr("starts_a_word") = starts_a_word;
  g_everyday_han = everyday_han.release().ptr();
  g_starts_a_word = starts_a_word.release().ptr();
  g_module = nb::borrow(m).release().ptr();

  m.def("edit_distance", &sa::edit_distance, "a"_a, "b"_a, kNoGil);
  m.def("alike", &sa::alike, "word"_a, "name"_a, kNoGil);
  m.def("glossary_words", [](const u32& glossary, const Predicate& common) {
    std::vector<u32> words;
    {
      vx::py::gil_release nogil;
      words = sa::glossary_words(glossary, python_predicate(common));
    }
    return texts_tuple(words);
  }, "glossary"_a, "common"_a);
  m.def("sound_alikes", [](const u32& raw, const u32& glossary, const Predicate& common) {
    std::vector<sa::Pair> pairs;
    {
      vx::py::gil_release nogil;
      pairs = sa::sound_alikes(raw, glossary, python_predicate(common));
    }
    return pairs_tuple(pairs);
  }, "raw"_a, "glossary"_a, "common"_a);

  m.def("han_glossary_terms", [](const u32& glossary) {
    std::vector<u32> terms;
    {
      vx::py::gil_release nogil;
      terms = sa::han_glossary_terms(glossary);
    }
    return texts_tuple(terms);
  }, "glossary"_a);
  m.def("_han_index", [](const std::vector<u32>& terms) {
    std::shared_ptr<const sa::HanIndex> index;
    {
      vx::py::gil_release nogil;  // the cache's lock is never waited on with the GIL held
      index = sa::han_index(terms);
    }
    nb::dict out;
    for (const auto& [key, term] : index->entries()) out[texts_tuple(key)] = vx::py::from_u32(term);
    return Index(out);
  }, "terms"_a);
  m.def("_han_index_builds", &sa::han_index_builds);
  m.def("han_sound_alikes", [](const vx::py::Str& raw, const u32& glossary) {
    nb::handle module(g_module);
    nb::object everyday_han = module.attr("everyday_han");
    nb::object starts_a_word = module.attr("starts_a_word");
    std::vector<sa::Pair> pairs;
    {
      vx::py::gil_release nogil;
      sa::HanHooks hooks = sa::native_hooks(raw.text);
      if (!everyday_han.is(nb::handle(g_everyday_han)))
        hooks.everyday_han = python_predicate(everyday_han);
      if (!starts_a_word.is(nb::handle(g_starts_a_word)))
        hooks.starts_a_word = [fn = nb::handle(starts_a_word), whole = nb::handle(raw.object)](
                                  u32v, std::size_t index) {
          vx::py::gil_acquire gil;
          return vx::py::truth(fn(whole, index));
        };
      pairs = sa::han_sound_alikes(raw.text, glossary, hooks);
    }
    return pairs_tuple(pairs);
  }, "raw"_a, "glossary"_a);
}
