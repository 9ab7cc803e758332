// voxtrel.polish.rhymes: the Python face of the common-word sound-alike search (rhymes.hpp).
// Conversion, GIL release, argument names and defaults only.
//
// `reserved` is any iterable of texts, read as every list of texts is (py/cast.hpp), except a
// str itself, which is refused with TypeError: read character by character it would reserve
// single characters all over the transcript. `_load_words(path)` hands its path to
// voxtrel.assets.read_text as it stands.
//
// The module's sealed texts are opened by voxtrel.assets._voxtrel_s and its word lists read by
// voxtrel.assets.read_text, each looked up on that module when it is used (so a test may replace
// them): _PRONOUNS_NUMBERS once at import, the glossary-line split pattern once per glossary
// line of each search. The search itself runs without the GIL.
#include <nanobind/nanobind.h>

#include <string>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "polish/rhymes/rhymes.hpp"
#include "polish/rhymes/tables.hpp"
#include "py/cast.hpp"
#include "py/module.hpp"
#include "py/sealed.hpp"
#include "sealed/rhymes.hpp"

namespace nb = nanobind;
using namespace nb::literals;
namespace rh = vx::rhymes;
namespace sealed = vx::sealed::rhymes;
using rh::u32;
using vx::py::from_u32;
using vx::py::to_u32;

namespace {

// The texts of `reserved`, in order.
struct Reserved {
  std::vector<u32> texts;
};

// What Python sees: the tuples the module returns.
using Texts = nb::typed<nb::tuple, nb::str, nb::ellipsis>;
using Pairs = nb::typed<nb::tuple, nb::typed<nb::tuple, nb::str, nb::str>, nb::ellipsis>;

}  // namespace

namespace nanobind::detail {

// `reserved`: the list-of-texts caster, after refusing a str itself (the error is raised, as
// every caster's, when the binding takes the value).
template <>
struct type_caster<Reserved> : vx::py::Deferred {
  using List = make_caster<std::vector<u32>>;
  VX_DEFERRING_CASTER(Reserved, List::Name)
  bool from_python(handle src, uint32_t flags, cleanup_list* cleanup) noexcept {
    if (PyUnicode_Check(src.ptr())) {
      PyErr_Format(PyExc_TypeError,
                   "reserved must be a sequence of texts, not a single str (%R); "
                   "pass (text,) to reserve one text",
                   src.ptr());
      defer();
      return true;
    }
    List texts;
    if (!texts.from_python(src, flags, cleanup)) return false;
    if (texts.failed()) defer(texts);
    else value.texts = std::move(texts.value);
    return true;
  }
};

}  // namespace nanobind::detail

namespace {

nb::object assets() { return nb::module_::import_("voxtrel.assets"); }

u32 open_via_python(sealed::Id id) {
  return to_u32(assets().attr("_voxtrel_s")(vx::py::sealed_bytes(sealed::entry(id))));
}

// The whole text of a word list, read by voxtrel.assets.read_text (its errors unchanged).
u32 read_via_python(nb::handle path) { return to_u32(assets().attr("read_text")(path)); }

Texts texts_tuple(const std::vector<u32>& texts) {
  PyObject* t = PyTuple_New(static_cast<Py_ssize_t>(texts.size()));
  if (!t) throw nb::python_error();
  nb::tuple out = nb::steal<nb::tuple>(t);
  for (std::size_t i = 0; i < texts.size(); ++i)
    PyTuple_SET_ITEM(t, static_cast<Py_ssize_t>(i), from_u32(texts[i]).release().ptr());
  return Texts(out);
}

nb::object frozen(nb::handle items) {
  PyObject* s = PyFrozenSet_New(items.ptr());
  if (!s) throw nb::python_error();
  return nb::steal(s);
}

nb::object read_only(nb::dict d) {
  PyObject* proxy = PyDictProxy_New(d.ptr());
  if (!proxy) throw nb::python_error();
  return nb::steal(proxy);
}

void load(nb::module_& m) {
  m.attr("_VOXTREL_SEALED") = vx::py::sealed_tuple(sealed::kEntries, sealed::kCount);
  // The everyday-word service: the search asks its C++ face, but the module does not load
  // without it.
  nb::module_::import_("voxtrel.hanwords");
  m.attr("_HAN_RUN") = nb::module_::import_("re").attr("compile")(nb::str("[\u4e00-\u9fff]+"));
  const u32 pronouns = open_via_python(sealed::Id::kPronounsNumbers);
  nb::list chars;
  for (char32_t c : pronouns) chars.append(from_u32(rh::u32v(&c, 1)));
  m.attr("_PRONOUNS_NUMBERS") = frozen(chars);
  m.attr("MAX_WINDOWS") = rh::MAX_WINDOWS;
  m.attr("MAX_PROBES") = rh::MAX_PROBES;
  m.attr("MAX_CHECKS") = rh::MAX_CHECKS;
  m.attr("MAX_ALTERNATIVES") = rh::MAX_ALTERNATIVES;

  // common_han.txt beside this module; common_zh.txt in the package's data folder.
  nb::object here = nb::module_::import_("pathlib").attr("Path")(m.attr("__file__")).attr("parent");
  const u32 common_han = read_via_python(here / nb::str("common_han.txt"));
  const u32 common_zh = read_via_python(here.attr("parent") / nb::str("data") / nb::str("common_zh.txt"));
  const rh::Tables* t = nullptr;
  {
    nb::gil_scoped_release nogil;
    t = &rh::install(pronouns, common_han, common_zh);
  }

  nb::tuple candidates = texts_tuple(t->candidates);
  m.attr("_CANDIDATES") = candidates;
  nb::list known;
  for (rh::u32v w : t->known) known.append(from_u32(w));
  m.attr("_KNOWN") = frozen(known);
  nb::dict index;
  for (const rh::IndexEntry& e : t->index) index[texts_tuple(e.key)] = texts_tuple(e.terms);
  m.attr("_INDEX") = read_only(index);
  nb::dict sounds;
  for (std::size_t i = 0; i < t->char_sounds.size(); ++i) {
    if (!t->listed[i]) continue;
    const char32_t c = rh::HAN_FIRST + static_cast<char32_t>(i);
    sounds[from_u32(rh::u32v(&c, 1))] = texts_tuple(t->char_sounds[i]);
  }
  m.attr("_CHAR_SOUNDS") = read_only(sounds);
}

Pairs search(const u32& raw, const u32& glossary, vx::py::Index limit, const Reserved& reserved) {
  const std::int64_t most = limit;
  if (most <= 0) return Pairs(nb::tuple());
  // The split pattern is opened (through Python) once per glossary line, all before the
  // search; the lines are then split and searched without the GIL.
  std::vector<u32> opened(vx::text::splitlines(glossary).size());
  for (u32& text : opened) text = open_via_python(sealed::Id::kGlossarySplit);
  std::vector<rh::Pair> pairs;
  {
    nb::gil_scoped_release nogil;
    std::size_t next = 0;
    const std::vector<u32> words = rh::glossary_words(glossary, [&] { return opened[next++]; });
    pairs = rh::search(raw, words, most, reserved.texts);
  }
  PyObject* t = PyTuple_New(static_cast<Py_ssize_t>(pairs.size()));
  if (!t) throw nb::python_error();
  nb::tuple out = nb::steal<nb::tuple>(t);
  for (std::size_t i = 0; i < pairs.size(); ++i)
    PyTuple_SET_ITEM(t, static_cast<Py_ssize_t>(i),
                     nb::make_tuple(from_u32(pairs[i].first), from_u32(pairs[i].second)).release().ptr());
  return Pairs(out);
}

}  // namespace

VX_MODULE(rhymes, m) {
  m.doc() = "Common-word sound-alikes: Han spans that sound exactly like a packaged common word.";
  load(m);
  m.def(
      "_load_words",
      [](nb::handle path) {
        const u32 text = read_via_python(path);
        return texts_tuple(rh::load_words(text));
      },
      "path"_a,
      nb::sig("def _load_words(path: str | bytes | os.PathLike[str] | os.PathLike[bytes]) "
              "-> tuple[str, ...]"),
      "The words of one word list, in file order, each at its first appearance.");
  m.def("common_han_sound_alikes", &search, "raw"_a, "glossary"_a = u32(), nb::kw_only(),
        "limit"_a = 8, "reserved"_a = nb::tuple(),
        "Pairs (heard span, common word) of Han spans that sound exactly like a common word.");
}
