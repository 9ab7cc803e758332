/*
 * Reads and writes JSON text as nlohmann values, with Python-like results. parse() drives the
 * library's SAX parser with a DOM-building handler that refuses integers wider than 64 bits and
 * nesting past kMaxDepth. It turns the library's parse errors into parse_error, which carries a
 * short reason plus line, column and a position counted in code points. dumps() walks a value with
 * Writer, which writes one line or indented lines and formats floats with float_repr.
 */
#include "core/json.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <algorithm>

namespace vx::json {

namespace {

// The DOM builder, plus two refusals: integer literals beyond 64 bits (the reader would turn
// them into rounded doubles) and excessive nesting.
class Reader : public nlohmann::detail::json_sax_dom_parser<Value> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<Value>;
  // The true argument makes the base throw the library's exceptions on bad input, which parse()
  // catches and converts.
  explicit Reader(Value& root) : Base(root, true) {}

  // The library hands over an integer literal too wide for 64 bits as a double. A literal with no
  // '.', 'e' or 'E', such as 18446744073709551616, was such an integer and is refused. These
  // members hide the base's; sax_parse calls them through the Reader type.
  bool number_float(double v, const std::string& literal) {
    if (literal.find_first_of(".eE") == std::string::npos)
      throw std::invalid_argument("JSON integer " + literal + " is outside the 64-bit range");
    return Base::number_float(v, literal);
  }
  bool start_object(std::size_t n) {
    // Each opening adds one level and each closing removes one, so depth_ is always the current
    // nesting.
    enter();
    return Base::start_object(n);
  }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t n) {
    enter();
    return Base::start_array(n);
  }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  void enter() {
    if (++depth_ > kMaxDepth)
      throw std::invalid_argument("JSON nesting is deeper than " + std::to_string(kMaxDepth) +
                                  " levels");
  }
  int depth_ = 0;
};

void put_string(std::string& out, const std::string& s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// Non-finite values become the tokens NaN, Infinity and -Infinity, which standard JSON lacks;
// other values go through float_repr.
void put_float(std::string& out, double x) {
  if (std::isnan(x))
    out += "NaN";
  else if (std::isinf(x))
    out += x > 0 ? "Infinity" : "-Infinity";
  else
    out += float_repr(x);
}

class Writer {
 public:
  Writer(std::string& out, int indent) : out_(out), indent_(indent) {}

  void value(const Value& v, int level) {
    // Depth is checked again when writing, since a Value built in code can be deeper than parse
    // would allow.
    if (level > kMaxDepth)
      throw std::invalid_argument("JSON nesting is deeper than " + std::to_string(kMaxDepth) +
                                  " levels");
    switch (v.type()) {
      case Value::value_t::null:
        out_ += "null";
        break;
      case Value::value_t::boolean:
        out_ += v.get<bool>() ? "true" : "false";
        break;
      case Value::value_t::number_integer:
        out_ += std::to_string(v.get<std::int64_t>());
        break;
      case Value::value_t::number_unsigned:
        out_ += std::to_string(v.get<std::uint64_t>());
        break;
      case Value::value_t::number_float:
        put_float(out_, v.get<double>());
        break;
      case Value::value_t::string:
        put_string(out_, v.get_ref<const std::string&>());
        break;
      case Value::value_t::array: {
        if (v.empty()) {
          out_ += "[]";
          break;
        }
        out_.push_back('[');
        bool first = true;
        for (const Value& item : v) {
          separator(first, level + 1);
          value(item, level + 1);
        }
        close(level);
        out_.push_back(']');
        break;
      }
      case Value::value_t::object: {
        if (v.empty()) {
          out_ += "{}";
          break;
        }
        out_.push_back('{');
        bool first = true;
        for (const auto& [key, item] : v.items()) {
          separator(first, level + 1);
          put_string(out_, key);
          out_ += ": ";
          value(item, level + 1);
        }
        close(level);
        out_.push_back('}');
        break;
      }
      case Value::value_t::binary:
      case Value::value_t::discarded:
        throw std::invalid_argument("a binary or discarded JSON value cannot be written as text");
    }
  }

 private:
  void newline(int level) {
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(indent_) * static_cast<std::size_t>(level), ' ');
  }
  // Writes the separator before each item. With indent_ below 0, items are joined by ", " on one
  // line. Otherwise a comma ends the previous item and each item starts a new line indented
  // indent_ * level spaces, so with indent 2 [1,2] becomes "[\n  1,\n  2\n]".
  void separator(bool& first, int level) {
    if (indent_ < 0) {
      if (!first) out_ += ", ";
    } else {
      if (!first) out_.push_back(',');
      newline(level);
    }
    first = false;
  }
  // Puts the closing bracket on its own line at the parent's indent; does nothing in one-line
  // mode.
  void close(int level) {
    if (indent_ >= 0) newline(level);
  }

  std::string& out_;
  int indent_;  // < 0: one line
};

}  // namespace

namespace {

// Code points in the first `bytes` bytes of a UTF-8 text.
std::size_t code_points(std::string_view utf8, std::size_t bytes) {
  // Continuation bytes (10xxxxxx) do not start a code point, so "é" stored as 0xC3 0xA9 counts as
  // one.
  bytes = std::min(bytes, utf8.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    n += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  return n;
}

// The reader's own reason, without its prefix ("[json.exception.parse_error.101] parse error
// at line 1, column 4: ") and without the piece of text it quotes ("; last read: '...'"), which
// may end inside a character.
std::string reason_of(const nlohmann::json::parse_error& e) {
  std::string_view w = e.what();
  if (auto at = w.find(": "); at != std::string_view::npos) w.remove_prefix(at + 2);
  if (auto at = w.find("; last read: "); at != std::string_view::npos) w = w.substr(0, at);
  std::string out;
  // Non-ASCII bytes become '?', so the message never holds part of a UTF-8 sequence.
  for (char c : w) out += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
  return out;
}

std::string located(const std::string& reason, std::size_t line, std::size_t col,
                    std::size_t pos) {
  return reason + ": line " + std::to_string(line) + " column " + std::to_string(col) +
         " (char " + std::to_string(pos) + ")";
}

std::pair<std::size_t, std::size_t> line_and_column(std::string_view utf8, std::size_t pos) {
  // As Python counts: lines by "\n", columns from 1, both in code points.
  std::size_t line = 1, col = 1, cp = 0;
  for (std::size_t i = 0; i < utf8.size() && cp < pos; ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;
    ++cp;
    if (c == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return {line, col};
}

}  // namespace

parse_error::parse_error(std::string why, std::string_view text, std::size_t at)
    : parse_error(std::move(why), at, line_and_column(text, at)) {}

parse_error::parse_error(std::string why, std::size_t at,
                         std::pair<std::size_t, std::size_t> line_col)
    : std::invalid_argument(located(why, line_col.first, line_col.second, at)),
      reason(std::move(why)),
      pos(at),
      lineno(line_col.first),
      colno(line_col.second) {}

Value parse(std::string_view utf8) {
  Value root;
  Reader reader(root);
  try {
    Value::sax_parse(utf8.begin(), utf8.end(), &reader);
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte counts the bytes read, the offending one included.
    std::size_t at = std::min<std::size_t>(e.byte > 0 ? static_cast<std::size_t>(e.byte) - 1 : 0,
                                           utf8.size());
    std::string reason = reason_of(e);
    if (reason.find("invalid literal") != std::string::npos) {
      // Report the start of the bad word, where Python reports it.
      constexpr std::string_view kStops = "[]{},:\" \t\n\r";
      while (at > 0 && kStops.find(utf8[at - 1]) == std::string_view::npos) --at;
    }
    // The byte offset is turned into a code-point count before line and column are worked out from
    // it.
    throw parse_error(std::move(reason), utf8, code_points(utf8, at));
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(e.what());
  }
  // The reader stops at a NUL byte as at the end of the text; inside a string one is refused,
  // so a NUL here stands after a whole value, with more (or nothing) after it.
  if (const auto nul = utf8.find('\0'); nul != std::string_view::npos)
    throw parse_error("Extra data", utf8, code_points(utf8, nul));
  return root;
}

std::string dumps(const Value& v) {
  std::string out;
  Writer(out, -1).value(v, 0);
  return out;
}

std::string dumps(const Value& v, int indent) {
  std::string out;
  // A negative indent is taken as 0, so each item gets its own line with no spaces, unlike
  // dumps(v), which writes one line.
  Writer(out, indent < 0 ? 0 : indent).value(v, 0);
  return out;
}

// Python's repr(float): the shortest digits that round-trip, written in positional form when
// the decimal exponent is in [-4, 16), else as d.ddde±XX (at least two exponent digits).
std::string float_repr(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char buf[64];
  // With no precision given, to_chars writes the shortest digits that read back as the same
  // double.
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));  // "-d.ddde+XX"
  std::string out;
  if (!sci.empty() && sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exp = 0;
  std::string_view ex = sci.substr(e + 1);
  if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
  std::from_chars(ex.data(), ex.data() + ex.size(), exp);
  const int decpt = exp + 1;  // position of the decimal point after the first digit
  const int n = static_cast<int>(digits.size());
  // Traces: 123.45 gives digits 12345 and decpt 3, so "123.45". 100.0 gives digits 1 and decpt 3,
  // so "100.0". 0.0001 gives decpt -3, so "0.0001". 0.00001 gives decpt -4, so "1e-05". 1e16 gives
  // decpt 17, so "1e+16".
  if (decpt <= -4 || decpt > 16) {
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(exp < 0 ? '-' : '+');
    const int a = exp < 0 ? -exp : exp;
    if (a < 10) out.push_back('0');
    out += std::to_string(a);
  } else if (decpt <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-decpt), '0');
    out += digits;
  } else if (decpt >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(decpt - n), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(decpt));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(decpt));
  }
  return out;
}

}  // namespace vx::json
