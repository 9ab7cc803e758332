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
// parse reads the whole text: a NUL byte outside a string is an error like any other character
// out of place (the reader underneath would take it for the end of the text). A text it cannot
// read throws parse_error, which carries what Python's json.JSONDecodeError carries: the reason
// (plain ASCII; no piece of the text is quoted in it), the offset in code points where reading
// stopped, and the line and column there, as "<reason>: line L column C (char P)". The offset
// is where json.loads reports it for extra data, a missing value and a missing delimiter; for
// a bad token inside a value it may lie a few characters further. The refusals above throw
// std::invalid_argument. dumps throws
// std::invalid_argument for binary or discarded values (which JSON text cannot hold) and for
// nesting deeper than kMaxDepth. All functions are thread-safe and linear in the text's size.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vx::json {

using Value = nlohmann::ordered_json;

inline constexpr int kMaxDepth = 1000;

class parse_error : public std::invalid_argument {
 public:
  parse_error(std::string reason, std::string_view text, std::size_t pos);
  std::string reason;  // json.JSONDecodeError's msg
  std::size_t pos;     // in code points
  std::size_t lineno, colno;

 private:
  parse_error(std::string reason, std::size_t pos, std::pair<std::size_t, std::size_t> line_col);
};

Value parse(std::string_view utf8);
std::string dumps(const Value& v);
std::string dumps(const Value& v, int indent);
std::string float_repr(double x);

}  // namespace vx::json
