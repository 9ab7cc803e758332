// voxtrel._core.Regex: the Python face of core/regex (Python's re semantics on PCRE2).
//
// Flags are Python's own values (re.I == _core.I ...), so either may be passed. Matching a long
// subject runs with the GIL released (a short one keeps it: see py/gil.hpp's release_for)
// unless a Python callable replaces the matches; an exception raised by
// that callable (KeyboardInterrupt included) propagates unchanged. Pattern errors raise
// Python's re.error.
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <chrono>
#include <functional>
#include <memory>

#include "core/py/bind.hpp"
#include "core/regex.hpp"
#include "py/gil.hpp"
#include "py/hooks.hpp"
#include "py/text.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::corepy {
namespace {

using vx::re::Regex;

constexpr long kPyI = 2, kPyM = 8, kPyS = 16, kPyU = 32, kPyX = 64;  // re.I, re.M, ...

unsigned to_flags(long py) {
  if (py & ~(kPyI | kPyM | kPyS | kPyU | kPyX))
    throw nb::value_error(("unsupported regular-expression flags: " + std::to_string(py) +
                           " (only I, M, S, X and U are supported)")
                              .c_str());
  return ((py & kPyI) ? vx::re::I : vx::re::NONE) | ((py & kPyM) ? vx::re::M : vx::re::NONE) |
         ((py & kPyS) ? vx::re::S : vx::re::NONE) | ((py & kPyX) ? vx::re::X : vx::re::NONE);
}

// re.compile(...).flags: the pattern's flags, and re.U, which Python adds to every str pattern.
long to_py_flags(unsigned f) { return kPyU | vx::py::python_flags(f); }

// A match as Python sees it: the C++ match over a shared copy of the subject's code points,
// and the original str object (group texts are slices of it).
struct PyMatch {
  nb::object string;
  nb::object re;
  std::shared_ptr<const std::u32string> text;
  vx::re::Match m;
  Py_ssize_t pos = 0, endpos = 0;
};

using Text = std::shared_ptr<const std::u32string>;

PyMatch make_match(const vx::re::Match& m, nb::handle string, nb::handle re, const Text& text,
                   Py_ssize_t pos, Py_ssize_t endpos) {
  return PyMatch{nb::borrow(string), nb::borrow(re), text, m, pos, endpos};
}

// Python's reading of a group argument: anything with __index__ is a number (a huge one is
// simply out of range), anything else is looked up as a name; IndexError when there is none.
int group_arg(const PyMatch& pm, nb::handle g) {
  Py_ssize_t idx = -1;
  if (PyIndex_Check(g.ptr())) {
    idx = PyNumber_AsSsize_t(g.ptr(), nullptr);
    if (idx == -1 && PyErr_Occurred()) throw nb::python_error();
  } else if (nb::isinstance<nb::str>(g)) {
    Py_ssize_t n = 0;
    const char* name = PyUnicode_AsUTF8AndSize(g.ptr(), &n);
    if (name)
      idx = pm.m.group_index(std::string_view(name, static_cast<std::size_t>(n)));
    else
      PyErr_Clear();  // a name no pattern can hold (a lone surrogate)
  }
  if (idx < 0 || idx > pm.m.groups()) throw nb::index_error("no such group");
  return static_cast<int>(idx);
}

nb::object group_text(const PyMatch& pm, int g, nb::handle dflt = nb::none()) {
  auto [s, e] = pm.m.span(g);
  if (s < 0) return nb::borrow(dflt);
  PyObject* o = PyUnicode_Substring(pm.string.ptr(), s, e);
  if (!o) throw nb::python_error();
  return nb::steal(o);
}

struct Subject {
  Text text;
  std::size_t pos, endpos;
  vx::re::Subject view() const { return vx::re::Subject::trusted(*text); }
};

// The code points of the last few long subjects, so that a loop of search(text, pos) over one
// str converts (and checks) it once rather than on every call. Used with the GIL held; an
// entry holds a reference to its str, so a pointer equal to an entry's is that same, unchanged
// str. At most kEntries strs are kept alive by it, and each is let go once newer ones push it
// out. Never freed (it would outlive the interpreter at exit).
class SubjectCache {
 public:
  static constexpr Py_ssize_t kMinLength = 256;  // shorter texts are converted on each call
  Text get(nb::handle string) {
    if (PyUnicode_GET_LENGTH(string.ptr()) < kMinLength)
      return std::make_shared<const std::u32string>(vx::py::to_u32(string));
    for (auto& e : entries_)
      if (e.str == string.ptr()) return e.text;
    auto text = std::make_shared<const std::u32string>(vx::py::to_u32(string));
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    Py_XDECREF(e.str);
    e.str = string.ptr();
    Py_INCREF(e.str);
    e.text = text;
    return text;
  }

 private:
  static constexpr std::size_t kEntries = 4;
  struct Entry {
    PyObject* str = nullptr;
    Text text;
  };
  Entry entries_[kEntries];
  std::size_t next_ = 0;
};

Subject subject(nb::handle string, Py_ssize_t pos, std::optional<Py_ssize_t> endpos) {
  static SubjectCache* cache = new SubjectCache;
  Text text = cache->get(string);
  const auto n = static_cast<Py_ssize_t>(text->size());
  const Py_ssize_t p = std::clamp<Py_ssize_t>(pos, 0, n);
  const Py_ssize_t e = endpos ? std::clamp<Py_ssize_t>(*endpos, 0, n) : n;
  return Subject{std::move(text), static_cast<std::size_t>(p), static_cast<std::size_t>(e)};
}

using Finder = std::optional<vx::re::Match> (Regex::*)(vx::re::Subject, std::size_t,
                                                       std::size_t) const;

template <Finder F>
nb::object find_one(nb::pointer_and_handle<Regex> self, nb::str string, Py_ssize_t pos,
                    std::optional<Py_ssize_t> endpos) {
  Subject s = subject(string, pos, endpos);
  std::optional<vx::re::Match> m;
  {
    vx::py::release_for release(s.endpos - std::min(s.pos, s.endpos));
    m = (self.p->*F)(s.view(), s.pos, s.endpos);
  }
  if (!m) return nb::none();
  return nb::cast(make_match(*m, string, self.h, s.text, static_cast<Py_ssize_t>(s.pos),
                             static_cast<Py_ssize_t>(s.endpos)));
}

std::u32string call_repl(nb::handle fn, const PyMatch& pm) {
  nb::object r = fn(pm);
  if (r.is_none()) return {};
  if (!nb::isinstance<nb::str>(r)) {
    PyErr_Format(PyExc_TypeError, "expected str instance, %s found", Py_TYPE(r.ptr())->tp_name);
    throw nb::python_error();
  }
  return vx::py::to_u32(r);
}

nb::tuple subn(nb::pointer_and_handle<Regex> self, nb::handle repl, nb::str string,
               Py_ssize_t count) {
  const Regex& re = *self.p;
  const Subject s = subject(string, 0, std::nullopt);
  const Text& text = s.text;
  const std::size_t cnt = count < 0 ? 0 : static_cast<std::size_t>(count);
  std::pair<std::u32string, std::size_t> r;
  if (count < 0) {
    // Python's re makes no replacement for a negative count.
    r = {*text, 0};
  } else if (nb::isinstance<nb::str>(repl)) {
    std::u32string tmpl = vx::py::to_u32(repl);
    vx::py::release_for release(text->size());
    r = re.subn(std::u32string_view(tmpl), s.view(), cnt);
  } else if (PyCallable_Check(repl.ptr())) {
    const auto n = static_cast<Py_ssize_t>(text->size());
    std::function<std::u32string(const vx::re::Match&)> fn = [&](const vx::re::Match& m) {
      return call_repl(repl, make_match(m, string, self.h, text, 0, n));
    };
    r = re.subn(fn, s.view(), cnt);
  } else {
    PyErr_Format(PyExc_TypeError, "expected str or callable, %s found",
                 Py_TYPE(repl.ptr())->tp_name);
    throw nb::python_error();
  }
  return nb::make_tuple(vx::py::from_u32(r.first), r.second);
}

nb::list findall(const Regex& re, nb::str string, Py_ssize_t pos,
                 std::optional<Py_ssize_t> endpos) {
  Subject s = subject(string, pos, endpos);
  std::vector<vx::re::Match> ms;
  {
    vx::py::release_for release(s.text->size());
    ms = re.finditer(s.view(), s.pos, s.endpos);
  }
  // Python's shape: whole matches, the one group's text, or a tuple of every group's text.
  const int ng = re.groups();
  nb::str empty("");
  auto text_of = [&](const vx::re::Match& m, int g) -> nb::object {
    return m.matched(g) ? vx::py::slice_of(string, *s.text, m.group(g)) : nb::object(empty);
  };
  nb::list out;
  for (const auto& m : ms) {
    if (ng <= 1) {
      out.append(text_of(m, ng));
    } else {
      nb::list items;
      for (int g = 1; g <= ng; ++g) items.append(text_of(m, g));
      out.append(nb::tuple(items));
    }
  }
  return out;
}

nb::list split(const Regex& re, nb::str string, Py_ssize_t maxsplit) {
  Subject s = subject(string, 0, std::nullopt);
  nb::list out;
  if (maxsplit < 0) {  // Python's re does not split at all for a negative maxsplit
    out.append(string);
    return out;
  }
  std::vector<std::optional<std::u32string_view>> pieces;
  {
    vx::py::release_for release(s.text->size());
    pieces = re.split_views(s.view(), static_cast<std::size_t>(maxsplit));
  }
  for (const auto& p : pieces) out.append(p ? nb::object(vx::py::slice_of(string, *s.text, *p)) : nb::none());
  return out;
}

double loop(const Regex& re, const std::string& op, const std::u32string& text,
            const std::u32string& repl, long n) {
  nb::gil_scoped_release release;
  const auto t0 = std::chrono::steady_clock::now();
  std::size_t sink = 0;
  for (long k = 0; k < n; ++k) {
    if (op == "search")
      sink += re.search(text).has_value();
    else if (op == "sub")
      sink += re.sub(std::u32string_view(repl), text).size();
    else if (op == "split")
      sink += re.split(text).size();
    else if (op == "findall")
      sink += re.findall(text).size();
    else
      throw std::invalid_argument("unknown operation: " + op);
  }
  const auto t1 = std::chrono::steady_clock::now();
  (void)sink;
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

void bind_regex(nb::module_& m) {
  // Held for the life of the process (never released at exit, when Python is gone).
  static PyObject* re_error = nb::object(nb::module_::import_("re").attr("error")).release().ptr();
  nb::register_exception_translator(
      [](const std::exception_ptr& p, void*) {
        try {
          std::rethrow_exception(p);
        } catch (const vx::re::error& e) {
          PyErr_SetString(re_error, e.what());
        }
      },
      nullptr);

  m.attr("I") = kPyI;
  m.attr("M") = kPyM;
  m.attr("S") = kPyS;
  m.attr("X") = kPyX;
  m.def(
      "escape", [](const std::u32string& s) { return vx::re::escape(s); }, "pattern"_a,
      "Python's re.escape.");

  nb::class_<PyMatch>(m, "Match", "A match, as Python's re.Match (offsets in code points).")
      .def(
          "group",
          [](const PyMatch& pm, nb::args args) -> nb::object {
            if (args.size() == 0) return group_text(pm, 0);
            if (args.size() == 1) return group_text(pm, group_arg(pm, args[0]));
            nb::list out;
            for (nb::handle a : args) out.append(group_text(pm, group_arg(pm, a)));
            return nb::tuple(out);
          })
      .def("__getitem__", [](const PyMatch& pm, nb::handle g) { return group_text(pm, group_arg(pm, g)); },
           nb::arg("g").none())
      .def(
          "groups",
          [](const PyMatch& pm, nb::handle dflt) {
            nb::list out;
            for (int g = 1; g <= pm.m.groups(); ++g) out.append(group_text(pm, g, dflt));
            return nb::tuple(out);
          },
          "default"_a = nb::none())
      .def(
          "groupdict",
          [](const PyMatch& pm, nb::handle dflt) {
            nb::dict out;
            for (const auto& [name, g] : pm.m.group_names())
              out[nb::str(name.c_str())] = group_text(pm, g, dflt);
            return out;
          },
          "default"_a = nb::none())
      .def(
          "span",
          [](const PyMatch& pm, nb::handle g) {
            auto [s, e] = pm.m.span(group_arg(pm, g));
            return nb::make_tuple(s, e);
          },
          nb::arg("group").none() = 0)
      .def(
          "start", [](const PyMatch& pm, nb::handle g) { return pm.m.span(group_arg(pm, g)).first; },
          nb::arg("group").none() = 0)
      .def(
          "end", [](const PyMatch& pm, nb::handle g) { return pm.m.span(group_arg(pm, g)).second; },
          nb::arg("group").none() = 0)
      .def(
          "expand",
          [](const PyMatch& pm, const std::u32string& tmpl) { return pm.m.expand(tmpl); },
          "template"_a)
      .def_prop_ro("lastindex",
                   [](const PyMatch& pm) -> nb::object {
                     const int li = pm.m.lastindex();
                     return li < 0 ? nb::object(nb::none()) : nb::object(nb::int_(li));
                   })
      .def_prop_ro("lastgroup",
                   [](const PyMatch& pm) -> nb::object {
                     for (const auto& [name, g] : pm.m.group_names())
                       if (g == pm.m.lastindex()) return nb::str(name.c_str());
                     return nb::none();
                   })
      .def_ro("string", &PyMatch::string)
      .def_ro("re", &PyMatch::re)
      .def_ro("pos", &PyMatch::pos)
      .def_ro("endpos", &PyMatch::endpos)
      .def("__repr__", [](const PyMatch& pm) {
        return nb::str("<voxtrel._core.Match object; span=({}, {}), match={!r}>")
            .format(pm.m.start(), pm.m.end(), group_text(pm, 0));
      });

  nb::class_<Regex>(m, "Regex",
                    "A compiled pattern in Python's re syntax, matched by PCRE2 with re's results.")
      .def(
          "__init__",
          [](Regex* self, const std::u32string& pattern, long flags) {
            new (self) Regex(pattern, to_flags(flags));
          },
          "pattern"_a, "flags"_a = 0)
      .def("match", &find_one<&Regex::match>, "string"_a, "pos"_a = 0, "endpos"_a = nb::none())
      .def("fullmatch", &find_one<&Regex::fullmatch>, "string"_a, "pos"_a = 0,
           "endpos"_a = nb::none())
      .def("search", &find_one<&Regex::search>, "string"_a, "pos"_a = 0, "endpos"_a = nb::none())
      .def(
          "finditer",
          [](nb::pointer_and_handle<Regex> self, nb::str string, Py_ssize_t pos,
             std::optional<Py_ssize_t> endpos) {
            Subject s = subject(string, pos, endpos);
            std::vector<vx::re::Match> ms;
            {
              vx::py::release_for release(s.text->size());
              ms = self.p->finditer(s.view(), s.pos, s.endpos);
            }
            nb::list out;
            for (const auto& m : ms)
              out.append(nb::cast(make_match(m, string, self.h, s.text,
                                             static_cast<Py_ssize_t>(s.pos),
                                             static_cast<Py_ssize_t>(s.endpos))));
            return out;
          },
          "string"_a, "pos"_a = 0, "endpos"_a = nb::none(),
          "All matches, left to right, as a list of Match objects.")
      .def("findall", &findall, "string"_a, "pos"_a = 0, "endpos"_a = nb::none())
      .def(
          "sub",
          [](nb::pointer_and_handle<Regex> self, nb::handle repl, nb::str string, Py_ssize_t count) {
            nb::tuple t = subn(self, repl, string, count);
            return nb::object(t[0]);
          },
          "repl"_a, "string"_a, "count"_a = 0)
      .def("subn", &subn, "repl"_a, "string"_a, "count"_a = 0)
      .def("split", &split, "string"_a, "maxsplit"_a = 0)
      .def_prop_ro("pattern", [](const Regex& re) { return std::u32string(re.pattern()); })
      .def_prop_ro("flags", [](const Regex& re) { return to_py_flags(re.flags()); })
      .def_prop_ro("groups", &Regex::groups)
      .def_prop_ro("groupindex", [](const Regex& re) {
        nb::dict out;
        for (const auto& [name, g] : re.group_names()) out[nb::str(name.c_str())] = g;
        return out;
      });

  m.def("regex_loop", &loop, "regex"_a, "op"_a, "text"_a, "repl"_a = std::u32string(), "n"_a = 1,
        "Runs one operation n times in C++ (GIL released) and returns the seconds taken; for "
        "benchmarks.");
}

}  // namespace vx::corepy
