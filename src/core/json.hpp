// JSON with Python's json module as the reference.
//
// Reading uses nlohmann-json into an ordered document: object members keep the order of the
// text, and a repeated key keeps its first position with its last value (what json.loads gives
// as a dict). Reading is strict JSON: NaN/Infinity literals, numbers that overflow a double and
// integer literals outside the 64-bit range (which json.loads would keep as exact ints) are
// refused rather than silently altered, as is nesting deeper than kMaxDepth (json.loads raises
// RecursionError at about that depth).
//
// Writing reproduces Python's bytes exactly:
//   dumps(v)          == json.dumps(v, ensure_ascii=False): separators ", " and ": ".
//   dumps(v, indent)  == json.dumps(v, indent=indent, ensure_ascii=False), also what
//                        json.dump(v, f, indent=indent, ensure_ascii=False) writes: members on
//                        their own lines, "," at line ends, ": " after keys, "[]" and "{}" for
//                        empty containers, no final newline. A negative indent acts as 0.
//   Strings escape \" \\ \n \r \t \b \f, other characters below U+0020 as \u00xx (lower-case
//   hex); everything else is written raw (UTF-8). Floats are written as Python's repr (shortest
//   round trip: 0.1, 1.0, 1e-05, 1e+16, -0.0), NaN and infinities as NaN, Infinity, -Infinity.
//   float_repr(x) is repr(x) for a Python float ("inf", "-inf", "nan" for the specials).
//
// parse throws std::invalid_argument with the reader's message; dumps throws
// std::invalid_argument for binary or discarded values (which JSON text cannot hold) and for
// nesting deeper than kMaxDepth. All functions are thread-safe and linear in the text's size.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vx::json {

using Value = nlohmann::ordered_json;

inline constexpr int kMaxDepth = 1000;

Value parse(std::string_view utf8);
std::string dumps(const Value& v);
std::string dumps(const Value& v, int indent);
std::string float_repr(double x);

}  // namespace vx::json
