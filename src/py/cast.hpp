// Typed arguments for every binding: text, truth, integers, real numbers.
//
// How a binding uses them. Declare each parameter with the C++ type that says what Python passes,
// and let nanobind convert it; no per-module conversion lambda, no nb::handle for a typed value:
//
//   std::u32string / std::u32string_view   a str (the signature shows "str"). A lone surrogate
//                                          raises Python's own UnicodeEncodeError; a non-str is
//                                          refused with TypeError ("incompatible function
//                                          arguments"). Results of these types become str.
//   vx::py::Str                            a str that is also kept as the object itself: .text
//                                          (code points) and .object (the str). Return
//                                          slice_of(s, piece) for a piece of s.text (a slice of
//                                          the original; the very object when the piece is all
//                                          of it), same_or_new(s, result) to hand back the
//                                          argument itself when a rewrite changed nothing.
//   vx::py::Flag                           a flag tested for truth: any object, as `if flag:`
//                                          reads it (None, 0, "" and [] are false; an error
//                                          raised by __bool__/__len__ propagates). Shows
//                                          "bool | None".
//   vx::py::Index                          an int as a slice bound reads it: anything with
//                                          __index__ (int, bool, numpy integers); a value
//                                          beyond the 64-bit range is clamped to it, which puts
//                                          it out of range rather than raising. Negative
//                                          values pass through; the C++ function says what
//                                          they mean. Shows "typing.SupportsIndex".
//   vx::py::Ssize                          an int as str.split's maxsplit reads it: __index__,
//                                          OverflowError beyond Py_ssize_t. Negatives pass.
//   vx::py::Real                           a float, or an int (__index__, clamped as Index), as
//                                          a comparison with a bound reads it. Shows "float".
//   vx::py::Items<K, V>                    a mapping, read through its items() in their
//                                          order as (K, V) pairs in .items (any object with
//                                          items(); each pair as std::pair reads it). Shows
//                                          "collections.abc.Mapping[K, V]".
//   vx::py::typed<&f>                      f itself, its bool parameters read as Flag.
//   std::vector<T>, std::optional<T>,      any of the above inside a list (any
//   std::pair<A, B>                        iterable, as a Python loop reads it), an optional
//                                          (None) or a pair (any iterable of two), nested as
//                                          deep as needed: a lone surrogate anywhere raises the
//                                          same UnicodeEncodeError, never aborts the process.
//
//   m.def("normalize", [](const std::u32string& text, vx::py::Flag spaced) { ... },
//         "text"_a, "spaced"_a = true);     // normalize(text: str, spaced: bool | None = True)
//   m.def("starts_a_word", [](std::u32string_view text, vx::py::Index i) { ... }, ...);
//
// Why the errors are deferred. nanobind converts the members of a list or an optional inside
// functions that may not throw (an exception there ends the process), and a conversion that
// merely fails is reported as "incompatible function arguments", not as the Python error behind
// it. So a conversion here never throws: it keeps the Python error it met, answers "converted",
// and raises that error when the binding takes the value, which happens inside nanobind's
// guarded call (the error reaches Python unchanged). nanobind's own containers (std::tuple,
// std::map, ...) see can_cast() false and fail with TypeError rather than abort; take a
// vector, optional or pair where a surrogate must raise its own error.
//
// to_u32(h) / from_u32(s) convert outside a signature (attributes, results of Python calls);
// to_u32 throws nb::python_error (UnicodeEncodeError, TypeError). truth(h), index(h) and
// real(h) do the same for the other kinds. All need the GIL.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/vector.h>

#include <climits>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/text.hpp"

namespace vx::py {

namespace nb = nanobind;

// ---- conversions that report failure as a set Python error (never throw) ----

// A str's code points into out. False with the Python error set: TypeError for a non-str, the
// UnicodeEncodeError Python's own UTF-8 encoder raises for a lone surrogate ("'utf-8' codec
// can't encode character '\ud800' in position 0: surrogates not allowed"), MemoryError.
inline bool read_u32(PyObject* o, std::u32string& out) noexcept {
  if (!PyUnicode_Check(o)) {
    PyErr_Format(PyExc_TypeError, "expected str, got %s", Py_TYPE(o)->tp_name);
    return false;
  }
  const auto count = static_cast<std::size_t>(PyUnicode_GET_LENGTH(o));
  try {
    out.resize(count);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return false;
  }
  const int kind = PyUnicode_KIND(o);
  const void* data = PyUnicode_DATA(o);
  bool surrogate;
  if (kind == PyUnicode_1BYTE_KIND)
    surrogate = vx::text::widen(static_cast<const unsigned char*>(data), count, out.data());
  else if (kind == PyUnicode_2BYTE_KIND)
    surrogate = vx::text::widen(static_cast<const char16_t*>(data), count, out.data());
  else
    surrogate = vx::text::widen(static_cast<const char32_t*>(data), count, out.data());
  if (!surrogate) return true;
  // Let Python's own encoder raise its exact error.
  Py_ssize_t size = 0;
  if (PyUnicode_AsUTF8AndSize(o, &size) == nullptr) return false;
  PyErr_SetString(PyExc_UnicodeEncodeError, "surrogates not allowed");  // not reached
  return false;
}

// Python's truth value of any object (`if o:`): 1, 0, or -1 with the error set.
inline int read_truth(PyObject* o) noexcept { return PyObject_IsTrue(o); }

// An integer through __index__, clamped to int64 (clamp) or OverflowError beyond Py_ssize_t.
// False with the error set (TypeError "'float' object cannot be interpreted as an integer").
inline bool read_index(PyObject* o, std::int64_t& out, bool clamp) noexcept {
  PyObject* index = PyNumber_Index(o);
  if (!index) return false;
  bool ok = true;
  if (clamp) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
    if (overflow) out = overflow > 0 ? LLONG_MAX : LLONG_MIN;
    else if (v == -1 && PyErr_Occurred()) ok = false;
    else out = v;
  } else {
    const Py_ssize_t v = PyLong_AsSsize_t(index);
    if (v == -1 && PyErr_Occurred()) ok = false;
    else out = v;
  }
  Py_DECREF(index);
  return ok;
}

// A float as it stands, else an int through __index__ (clamped; every bound a library
// compares with lies far inside int64).
inline bool read_real(PyObject* o, double& out) noexcept {
  if (PyFloat_Check(o)) {
    out = PyFloat_AS_DOUBLE(o);
    return true;
  }
  std::int64_t v = 0;
  if (!read_index(o, v, true)) return false;
  out = static_cast<double>(v);
  return true;
}

// ---- the same, throwing nb::python_error, for use outside a signature ----

inline std::u32string to_u32(nb::handle h) {
  std::u32string out;
  if (!read_u32(h.ptr(), out)) throw nb::python_error();
  return out;
}

inline nb::str from_u32(std::u32string_view s) {
  PyObject* o = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, s.data(),
                                          static_cast<Py_ssize_t>(s.size()));
  if (!o) throw nb::python_error();
  return nb::steal<nb::str>(o);
}

inline bool truth(nb::handle h) {
  const int r = read_truth(h.ptr());
  if (r < 0) throw nb::python_error();
  return r == 1;
}

inline std::int64_t index(nb::handle h) {
  std::int64_t v = 0;
  if (!read_index(h.ptr(), v, true)) throw nb::python_error();
  return v;
}

inline double real(nb::handle h) {
  double v = 0;
  if (!read_real(h.ptr(), v)) throw nb::python_error();
  return v;
}

// ---- argument types ----

struct Flag {
  bool value = false;
  constexpr Flag(bool v = false) noexcept : value(v) {}  // NOLINT: a bool default converts
  constexpr operator bool() const noexcept { return value; }
};

struct Index {
  std::int64_t value = 0;
  constexpr Index(std::int64_t v = 0) noexcept : value(v) {}  // NOLINT
  constexpr operator std::int64_t() const noexcept { return value; }
};

struct Ssize {
  std::int64_t value = 0;
  constexpr Ssize(std::int64_t v = 0) noexcept : value(v) {}  // NOLINT
  constexpr operator std::int64_t() const noexcept { return value; }
};

struct Real {
  double value = 0;
  constexpr Real(double v = 0) noexcept : value(v) {}  // NOLINT
  constexpr operator double() const noexcept { return value; }
};

// A mapping's (key, value) pairs, in the order its items() gives them.
template <class K, class V>
struct Items {
  std::vector<std::pair<K, V>> items;
};

// A str argument kept both as code points and as the object it came as.
struct Str {
  nb::str object;
  std::u32string text;
  operator std::u32string_view() const noexcept { return text; }
};

// piece (a view into text, the code points of the str `object`) as a slice of that str: the
// very object when it is all of it.
inline nb::str slice_of(nb::handle object, std::u32string_view text, std::u32string_view piece) {
  const auto at = static_cast<Py_ssize_t>(piece.data() - text.data());
  PyObject* o = PyUnicode_Substring(object.ptr(), at, at + static_cast<Py_ssize_t>(piece.size()));
  if (!o) throw nb::python_error();
  return nb::steal<nb::str>(o);
}
inline nb::str slice_of(const Str& s, std::u32string_view piece) {
  return slice_of(s.object, s.text, piece);
}

// The argument itself when a rewrite left it as it was, else the new text.
inline nb::str same_or_new(const Str& s, std::u32string_view result) {
  if (result == std::u32string_view(s.text)) return s.object;
  return from_u32(result);
}

// A C++ function bound as it stands, except that its bool parameters are flags tested for truth
// (Flag): m.def("clean", vx::py::typed<&rf::clean>, "text"_a, "strip_wrappers"_a = true).
template <class A>
using py_param_t = std::conditional_t<std::is_same_v<std::remove_cvref_t<A>, bool>, Flag, A>;

template <auto F>
struct typed_fn;
template <class R, class... A, R (*F)(A...)>
struct typed_fn<F> {
  static R call(py_param_t<A>... a) { return F(static_cast<A>(a)...); }
};
template <class R, class... A, R (*F)(A...) noexcept>
struct typed_fn<F> {
  static R call(py_param_t<A>... a) { return F(static_cast<A>(a)...); }
};
template <auto F>
inline constexpr auto typed = &typed_fn<F>::call;

// A conversion's Python error, kept until the binding takes the value (see the header).
class Deferred {
 public:
  bool failed() const noexcept { return error_.is_valid(); }

  // Takes the Python error that is set (the first one is kept).
  void defer() noexcept {
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    if (!type) {  // a conversion failed without saying why
      PyErr_SetString(PyExc_SystemError, "an argument conversion failed without an error");
      PyErr_Fetch(&type, &value, &tb);
    }
    PyErr_NormalizeException(&type, &value, &tb);
    if (tb && value) PyException_SetTraceback(value, tb);
    Py_XDECREF(type);
    Py_XDECREF(tb);
    if (!error_.is_valid()) error_ = nb::steal(value);
    else Py_XDECREF(value);
  }
  // Takes the error an inner conversion kept.
  void defer(Deferred& inner) noexcept {
    if (!error_.is_valid()) error_ = std::move(inner.error_);
  }
  // Raises the kept error (as nb::python_error), if any.
  void raise_deferred() {
    if (!error_.is_valid()) return;
    nb::object e = std::move(error_);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(e.ptr())), e.ptr());
    throw nb::python_error();
  }

 private:
  nb::object error_;
};

}  // namespace vx::py

// NB_TYPE_CASTER, with the deferred error: can_cast() is false while an error is kept, and
// taking the value raises it.
#define VX_DEFERRING_CASTER(Value_, descr)                                      \
  using Value = Value_;                                                         \
  static constexpr auto Name = descr;                                           \
  template <typename T_> using Cast = movable_cast_t<T_>;                       \
  template <typename T_> bool can_cast() const noexcept { return !failed(); }   \
  explicit operator Value*() { raise_deferred(); return &value; }               \
  explicit operator Value&() { raise_deferred(); return (Value&)value; }        \
  explicit operator Value&&() { raise_deferred(); return (Value&&)value; }      \
  Value value;

namespace nanobind::detail {

template <class C>
concept vx_deferring = std::is_base_of_v<vx::py::Deferred, C>;

template <class C>
bool vx_failed(const C& c) noexcept {
  if constexpr (vx_deferring<C>) return c.failed();
  else return false;
}

template <>
struct type_caster<std::u32string> : vx::py::Deferred {
  VX_DEFERRING_CASTER(std::u32string, const_name("str"))
  bool from_python(handle src, uint32_t, cleanup_list*) noexcept {
    if (!PyUnicode_Check(src.ptr())) return false;
    if (!vx::py::read_u32(src.ptr(), value)) defer();
    return true;
  }
  static handle from_cpp(const std::u32string& s, rv_policy, cleanup_list*) noexcept {
    return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, s.data(),
                                     static_cast<Py_ssize_t>(s.size()));
  }
};

template <>
struct type_caster<std::u32string_view> : vx::py::Deferred {
  VX_DEFERRING_CASTER(std::u32string_view, const_name("str"))
  std::u32string storage;
  bool from_python(handle src, uint32_t, cleanup_list*) noexcept {
    if (!PyUnicode_Check(src.ptr())) return false;
    if (!vx::py::read_u32(src.ptr(), storage)) defer();
    value = storage;
    return true;
  }
  static handle from_cpp(std::u32string_view s, rv_policy, cleanup_list*) noexcept {
    return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, s.data(),
                                     static_cast<Py_ssize_t>(s.size()));
  }
};

template <>
struct type_caster<vx::py::Str> : vx::py::Deferred {
  VX_DEFERRING_CASTER(vx::py::Str, const_name("str"))
  bool from_python(handle src, uint32_t, cleanup_list*) noexcept {
    if (!PyUnicode_Check(src.ptr())) return false;
    value.object = borrow<str>(src);
    if (!vx::py::read_u32(src.ptr(), value.text)) defer();
    return true;
  }
  static handle from_cpp(const vx::py::Str& s, rv_policy, cleanup_list*) noexcept {
    return s.object.inc_ref();
  }
};

template <>
struct type_caster<vx::py::Flag> : vx::py::Deferred {
  VX_DEFERRING_CASTER(vx::py::Flag, const_name("bool"))
  bool from_python(handle src, uint32_t, cleanup_list*) noexcept {
    const int r = vx::py::read_truth(src.ptr());
    if (r < 0) defer();
    value = vx::py::Flag(r == 1);
    return true;
  }
  static handle from_cpp(vx::py::Flag f, rv_policy, cleanup_list*) noexcept {
    return handle(f.value ? Py_True : Py_False).inc_ref();
  }
};

// A flag takes None (as false): nanobind lets None through to the caster only for types that
// say so (the signature then reads "bool | None").
template <> struct has_arg_defaults<vx::py::Flag> : std::true_type {};

template <class Int, bool Clamp>
struct vx_index_caster : vx::py::Deferred {
  VX_DEFERRING_CASTER(Int, const_name("typing.SupportsIndex"))
  bool from_python(handle src, uint32_t, cleanup_list*) noexcept {
    std::int64_t v = 0;
    if (!vx::py::read_index(src.ptr(), v, Clamp)) defer();
    value = Int(v);
    return true;
  }
  static handle from_cpp(Int v, rv_policy, cleanup_list*) noexcept {
    return PyLong_FromLongLong(v.value);
  }
};

template <>
struct type_caster<vx::py::Index> : vx_index_caster<vx::py::Index, true> {};
template <>
struct type_caster<vx::py::Ssize> : vx_index_caster<vx::py::Ssize, false> {};

template <>
struct type_caster<vx::py::Real> : vx::py::Deferred {
  VX_DEFERRING_CASTER(vx::py::Real, const_name("float"))
  bool from_python(handle src, uint32_t, cleanup_list*) noexcept {
    double v = 0;
    if (!vx::py::read_real(src.ptr(), v)) defer();
    value = vx::py::Real(v);
    return true;
  }
  static handle from_cpp(vx::py::Real v, rv_policy, cleanup_list*) noexcept {
    return PyFloat_FromDouble(v.value);
  }
};

// The members of any iterable, as a Python loop reads them (a str is a sequence of one-character
// texts), in a tuple of their own (a conversion may run Python code, __bool__ or __index__,
// that changes a list while its members are read).
// 1 with out set; 0 when src is no such iterable (no error set); -1 with the Python error set
// when iterating it raised.
inline int vx_items(handle src, object& out) noexcept {
  PyObject* o = src.ptr();
  if (PyTuple_CheckExact(o)) {
    out = borrow(o);
    return 1;
  }
  PyObject* it = PyObject_GetIter(o);
  if (!it) {
    PyErr_Clear();
    return 0;
  }
  PyObject* t = PySequence_Tuple(it);
  Py_DECREF(it);
  if (!t) return -1;
  out = steal(t);
  return 1;
}

// A list of values whose conversion may keep an error: any iterable, read once, as a Python
// loop over it would.
template <typename Type, typename Alloc>
  requires vx_deferring<make_caster<Type>>
struct type_caster<std::vector<Type, Alloc>> : vx::py::Deferred {
  using List = std::vector<Type, Alloc>;
  using Caster = make_caster<Type>;
  // A list of views views texts this caster holds (built whole before any view is taken).
  static constexpr bool kViews = std::is_same_v<std::remove_cv_t<Type>, std::u32string_view>;
  std::conditional_t<kViews, std::vector<std::u32string>, std::nullptr_t> storage{};
  VX_DEFERRING_CASTER(List, io_name("collections.abc.Iterable", "list") + const_name("[") +
                                Caster::Name + const_name("]"))

  bool from_python(handle src, uint32_t flags, cleanup_list* cleanup) noexcept {
    value.clear();
    object items;
    const int got = vx_items(src, items);
    if (got == 0) return false;
    if (got < 0) {
      defer();
      return true;
    }
    const auto size = static_cast<size_t>(PyTuple_GET_SIZE(items.ptr()));
    bool ok = true;
    try {
      value.reserve(size);
      for (size_t i = 0; ok && i < size; ++i) {
        Caster caster;
        if (!caster.from_python(PyTuple_GET_ITEM(items.ptr(), static_cast<Py_ssize_t>(i)),
                                flags_for_local_caster<Type>(flags), cleanup)) {
          ok = false;
        } else if (caster.failed()) {
          defer(caster);
          break;
        } else if constexpr (kViews) {
          storage.emplace_back(caster.operator cast_t<Type>());
        } else {
          value.push_back(caster.operator cast_t<Type>());
        }
      }
      if constexpr (kViews) value.assign(storage.begin(), storage.end());
    } catch (const std::bad_alloc&) {
      PyErr_NoMemory();
      defer();
    }
    return ok;
  }

  template <typename T>
  static handle from_cpp(T&& src, rv_policy policy, cleanup_list* cleanup) {
    return list_caster<List, Type>::from_cpp(std::forward<T>(src), policy, cleanup);
  }
};

template <typename T>
  requires vx_deferring<make_caster<T>>
struct type_caster<std::optional<T>> : vx::py::Deferred {
  using Caster = make_caster<T>;
  Caster inner;  // holds what a view points into
  VX_DEFERRING_CASTER(std::optional<T>, optional_name(Caster::Name))

  bool from_python(handle src, uint32_t flags, cleanup_list* cleanup) noexcept {
    if (src.is_none()) {
      value.reset();
      return true;
    }
    if (!inner.from_python(src, flags_for_local_caster<T>(flags), cleanup)) return false;
    if (inner.failed()) defer(inner);
    else value.emplace(inner.operator cast_t<T>());
    return true;
  }

  template <typename T_>
  static handle from_cpp(T_&& v, rv_policy policy, cleanup_list* cleanup) noexcept {
    if (!v) return none().release();
    return Caster::from_cpp(forward_like_<T_>(*v), policy, cleanup);
  }
};

template <typename T1, typename T2>
  requires(vx_deferring<make_caster<T1>> || vx_deferring<make_caster<T2>>)
struct type_caster<std::pair<T1, T2>> : vx::py::Deferred {
  using Pair = std::pair<T1, T2>;
  using Caster1 = make_caster<T1>;
  using Caster2 = make_caster<T2>;
  Caster1 first;  // hold what views point into
  Caster2 second;
  VX_DEFERRING_CASTER(Pair, const_name("tuple[") + concat(Caster1::Name, Caster2::Name) +
                                const_name("]"))

  bool from_python(handle src, uint32_t flags, cleanup_list* cleanup) noexcept {
    object items;
    const int got = vx_items(src, items);
    if (got < 0) {
      defer();
      return true;
    }
    if (got == 0 || PyTuple_GET_SIZE(items.ptr()) != 2) return false;
    if (!first.from_python(PyTuple_GET_ITEM(items.ptr(), 0), flags_for_local_caster<T1>(flags),
                           cleanup) ||
        !second.from_python(PyTuple_GET_ITEM(items.ptr(), 1), flags_for_local_caster<T2>(flags),
                            cleanup))
      return false;
    if (vx_failed(first) || vx_failed(second)) {
      if constexpr (vx_deferring<Caster1>) defer(first);
      if constexpr (vx_deferring<Caster2>) defer(second);
      return true;
    }
    if (!first.template can_cast<T1>() || !second.template can_cast<T2>()) return false;
    try {
      value = Pair(first.operator cast_t<T1>(), second.operator cast_t<T2>());
    } catch (const std::bad_alloc&) {
      PyErr_NoMemory();
      defer();
    }
    return true;
  }

  template <typename T>
  static handle from_cpp(T&& v, rv_policy policy, cleanup_list* cleanup) noexcept {
    PyObject* items[2]{};
    items[0] = Caster1::from_cpp(forward_like_<T>(v.first), policy, cleanup).ptr();
    if (items[0]) items[1] = Caster2::from_cpp(forward_like_<T>(v.second), policy, cleanup).ptr();
    return NB_CALL(tuple_new)(items, 2);
  }
};

// A mapping, through its items(): the pairs are read as a list of pairs is (an error raised by
// items() itself is kept as every conversion's is).
template <typename K, typename V>
struct type_caster<vx::py::Items<K, V>> : vx::py::Deferred {
  using Pairs = make_caster<std::vector<std::pair<K, V>>>;
  using Mapping = vx::py::Items<K, V>;
  VX_DEFERRING_CASTER(Mapping,
                      const_name("collections.abc.Mapping[") +
                          concat(make_caster<K>::Name, make_caster<V>::Name) + const_name("]"))

  bool from_python(handle src, uint32_t flags, cleanup_list* cleanup) noexcept {
    PyObject* items_of = PyObject_GetAttrString(src.ptr(), "items");
    if (!items_of) {  // no mapping
      PyErr_Clear();
      return false;
    }
    PyObject* items = PyObject_CallNoArgs(items_of);
    Py_DECREF(items_of);
    if (!items) {
      defer();
      return true;
    }
    const object held = steal(items);
    Pairs pairs;
    if (!pairs.from_python(held, flags, cleanup)) return false;
    if (pairs.failed()) defer(pairs);
    else value.items = std::move(pairs.value);
    return true;
  }
};

}  // namespace nanobind::detail
