// The library's immutable records as real frozen dataclasses, made at module load.
//
//   static const vx::py::FieldSpec fields[] = {
//       {"text", "str"},
//       {"count", "int", Default::value, [] { return nb::object(nb::int_(0)); }},
//       {"tags", "list[str]", Default::factory,
//        [] { return nb::object(nb::module_::import_("builtins").attr("list")); }},
//   };
//   nb::handle cls = vx::py::make_record(m, "SampleRecord", fields);   (a test hook in _core)
//
// make_record calls dataclasses.make_dataclass(name, [(field, annotation[, field(default=…)
// or field(default_factory=…)]) …], frozen=True) — the fields in the order given, the
// annotations kept as the strings given — sets the class's __module__ to the module's
// __name__ (so repr, pickling and help show where it lives), sets __doc__ when a doc is given,
// and adds the class to the module. The module owns the class; the returned handle stays valid
// for the life of the module (keep it as a handle: a static nb::object would be released after
// the interpreter is gone). Python errors (a field without a default after one with a
// default, say) propagate as nb::python_error.
//
// A record instance is built by calling the class with keyword arguments, and read by
// attribute: build(cls, "text"_a = t, "count"_a = n) and field<T>(obj, "text").
// dataclasses.replace(obj, **changes) is the way to make a changed copy.
//
// All functions need the GIL.
#pragma once

#include <nanobind/nanobind.h>

#include <span>
#include <type_traits>
#include <utility>

#include "py/cast.hpp"

namespace vx::py {

namespace nb = nanobind;

enum class Default { none, value, factory };

struct FieldSpec {
  const char* name;
  const char* annotation;  // kept as a string annotation, e.g. "str", "tuple[str, ...]"
  Default kind = Default::none;
  // Makes the default value (Default::value) or the default factory (Default::factory).
  nb::object (*make_default)() = nullptr;
};

inline nb::handle make_record(nb::module_& m, const char* name, std::span<const FieldSpec> fields,
                              const char* doc = nullptr) {
  nb::module_ dc = nb::module_::import_("dataclasses");
  nb::object field = dc.attr("field");
  nb::list specs;
  for (const FieldSpec& f : fields) {
    if (f.kind == Default::none || !f.make_default) {
      specs.append(nb::make_tuple(f.name, f.annotation));
    } else if (f.kind == Default::value) {
      nb::object spec = field(nb::arg("default") = f.make_default());
      specs.append(nb::make_tuple(f.name, f.annotation, spec));
    } else {
      nb::object spec = field(nb::arg("default_factory") = f.make_default());
      specs.append(nb::make_tuple(f.name, f.annotation, spec));
    }
  }
  nb::object cls = dc.attr("make_dataclass")(name, specs, nb::arg("frozen") = true);
  cls.attr("__module__") = m.attr("__name__");
  if (doc) cls.attr("__doc__") = doc;
  m.attr(name) = cls;
  return cls;  // the module holds the reference
}

// cls(**kwargs): build(cls, "text"_a = t, "count"_a = 3).
template <class... Args>
nb::object build(nb::handle cls, Args&&... kwargs) {
  return cls(std::forward<Args>(kwargs)...);
}

// getattr(obj, name), cast to T (nb::cast_error if it does not convert).
template <class T = nb::object>
T field(nb::handle obj, const char* name) {
  if constexpr (std::is_same_v<T, nb::object>) {
    return nb::getattr(obj, name);
  } else if constexpr (std::is_same_v<T, std::u32string>) {
    return to_u32(nb::getattr(obj, name));  // a lone surrogate raises UnicodeEncodeError
  } else {
    return nb::cast<T>(nb::getattr(obj, name));
  }
}

// Whether obj is an instance of the record class cls (isinstance).
inline bool is_record(nb::handle obj, nb::handle cls) { return nb::isinstance(obj, cls); }

}  // namespace vx::py
