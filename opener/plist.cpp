// The XML property-list reader (see plist.hpp): a small recursive reader of the format's eleven
// element names, with no general XML machinery behind it.
#include "plist.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstring>

namespace vx::opener::plist {
namespace {

// Nesting limit shared by value() and dict(). Each nested array or dict adds one level, and past
// 64 levels the read fails instead of recursing further.
constexpr int kMaxDepth = 64;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Encodes one code point as UTF-8 in one to four bytes, chosen by its range; U+00E9 gives 0xC3
// 0xA9. Its only caller passes values up to 0x10FFFF, never surrogates.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads in one forward pass: pos_ only advances, and every method returns false on malformed
// input, so one failure ends the whole read. s_ is a reference, so the text must outlive the
// Reader.
class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  std::optional<std::map<std::string, std::string>> document() {
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    if (!misc(true)) return std::nullopt;
    std::string name;
    bool empty = false;
    // The root must be a <plist> element that is not self-closing; its attributes are skipped.
    if (!start_tag(name, empty) || name != "plist" || empty) return std::nullopt;
    if (!misc(false)) return std::nullopt;
    if (!start_tag(name, empty) || name != "dict") return std::nullopt;
    std::map<std::string, std::string> top;
    // The top dict is read at depth 1, and it is the only one whose string values are collected;
    // <dict/> gives an empty map.
    if (!empty && !dict(1, &top)) return std::nullopt;
    // After </plist> only white space and comments may follow, and the whole input must be used
    // up, so trailing text or a second root fails.
    if (!misc(false) || !end_tag("plist") || !misc(false) || pos_ != s_.size()) return std::nullopt;
    return top;
  }

 private:
  bool at(const char* lit) const { return s_.compare(pos_, std::strlen(lit), lit) == 0; }

  // White space, comments and, in the prolog, the XML declaration and a document type
  // declaration without an internal subset.
  bool misc(bool prolog) {
    for (;;) {
      while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
      if (at("<!--")) {
        auto end = s_.find("-->", pos_ + 4);
        if (end == std::string::npos) return false;
        pos_ = end + 3;
      } else if (prolog && at("<?xml")) {
        auto end = s_.find("?>", pos_);
        if (end == std::string::npos) return false;
        pos_ = end + 2;
      } else if (prolog && at("<!DOCTYPE")) {
        // A '[' before the first '>' marks an internal subset, which this reader refuses.
        auto end = s_.find('>', pos_);
        if (end == std::string::npos || s_.find('[', pos_) < end) return false;
        pos_ = end + 1;
      } else {
        return true;
      }
    }
  }

  // "<name attr...>" or "<name .../>"; attributes are skipped (quoted values may hold '>').
  bool start_tag(std::string& name, bool& empty) {
    // The name is the run of characters after '<' that std::isalnum accepts; a '/', '!' or '?'
    // there leaves it empty and fails.
    if (pos_ >= s_.size() || s_[pos_] != '<') return false;
    std::size_t i = pos_ + 1;
    std::size_t b = i;
    while (i < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i])) != 0)) ++i;
    if (i == b) return false;
    name = s_.substr(b, i - b);
    // quote holds the open quote character while inside an attribute value, so a '>' or '<' there
    // does not end the tag.
    char quote = 0;
    for (; i < s_.size(); ++i) {
      char c = s_[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        // The tag is self-closing when '/' comes directly before '>'; for <true/> that sets empty.
        empty = s_[i - 1] == '/';
        pos_ = i + 1;
        return true;
      } else if (c == '<') {
        return false;
      }
    }
    return false;
  }

  // Matches "</name", optional white space, then '>'; </dicts> does not close dict because 's' is
  // neither space nor '>'.
  bool end_tag(const std::string& name) {
    std::string want = "</" + name;
    if (!at(want.c_str())) return false;
    std::size_t i = pos_ + want.size();
    while (i < s_.size() && is_space(s_[i])) ++i;
    if (i >= s_.size() || s_[i] != '>') return false;
    pos_ = i + 1;
    return true;
  }

  // Character data up to "</name>", references decoded, CDATA sections taken as they are.
  bool text(const std::string& name, std::string* out) {
    // Text builds in acc and is moved to *out only once the matching end tag is read, so a failed
    // read leaves *out untouched.
    std::string acc;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (at("<![CDATA[")) {
        auto end = s_.find("]]>", pos_ + 9);
        if (end == std::string::npos) return false;
        acc.append(s_, pos_ + 9, end - pos_ - 9);
        pos_ = end + 3;
      } else if (at("<!--")) {
        auto end = s_.find("-->", pos_ + 4);
        if (end == std::string::npos) return false;
        pos_ = end + 3;
      } else if (c == '<') {
        if (!end_tag(name)) return false;
        if (out) *out = std::move(acc);
        return true;
      } else if (c == '&') {
        if (!reference(acc)) return false;
      } else {
        acc += c;
        ++pos_;
      }
    }
    return false;
  }

  bool reference(std::string& acc) {
    // The reference runs from '&' to the next ';' at most 12 characters on; a longer gap or no ';'
    // at all fails.
    auto semi = s_.find(';', pos_);
    if (semi == std::string::npos || semi - pos_ > 12) return false;
    std::string ref = s_.substr(pos_ + 1, semi - pos_ - 1);
    pos_ = semi + 1;
    static const std::pair<const char*, char> named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [n, ch] : named) {
      if (ref == n) {
        acc += ch;
        return true;
      }
    }
    // For "&#65;", ref is "#65" and is read as decimal, giving 'A'; "&#x41;" reaches the same
    // value through hex digits. Only a lower-case 'x' selects hex.
    if (ref.size() < 2 || ref[0] != '#') return false;
    bool hex = ref[1] == 'x';
    std::size_t i = hex ? 2 : 1;
    if (i >= ref.size()) return false;
    std::uint32_t cp = 0;
    for (; i < ref.size(); ++i) {
      char c = ref[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      // Checked after each digit, so cp never wraps and a long run of digits fails as soon as it
      // passes 0x10FFFF.
      if (cp > 0x10FFFF) return false;
    }
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    append_utf8(acc, cp);
    return true;
  }

  // One value element; a string's text goes to *str when str is given.
  bool value(int depth, std::string* str, bool* is_string) {
    if (depth > kMaxDepth) return false;
    std::string name;
    bool empty = false;
    if (!start_tag(name, empty)) return false;
    if (is_string) *is_string = name == "string";
    // Booleans carry no text: either <true/> or <true></true> with nothing between the tags.
    if (name == "true" || name == "false") return empty || end_tag(name);
    if (name == "string" || name == "integer" || name == "real" || name == "date" ||
        name == "data") {
      if (empty) {
        if (str && name == "string") str->clear();
        return true;
      }
      // Only string text is kept; the text of the other scalars is decoded and then dropped.
      return text(name, name == "string" ? str : nullptr);
    }
    if (name == "array") {
      if (empty) return true;
      // Elements may be separated by white space and comments; any "</" ends the array and must be
      // </array>.
      for (;;) {
        if (!misc(false)) return false;
        if (at("</")) return end_tag("array");
        if (!value(depth + 1, nullptr, nullptr)) return false;
      }
    }
    // A nested dict is read with a null map, so its keys never reach the result.
    if (name == "dict") return empty || dict(depth + 1, nullptr);
    return false;
  }

  // The body of a <dict> up to and including its end tag: <key> and value pairs.
  bool dict(int depth, std::map<std::string, std::string>* out) {
    if (depth > kMaxDepth) return false;
    for (;;) {
      if (!misc(false)) return false;
      if (at("</")) return end_tag("dict");
      std::string name;
      bool empty = false;
      // An empty <key/> gives the empty string as key.
      if (!start_tag(name, empty) || name != "key") return false;
      std::string key;
      if (!empty && !text("key", &key)) return false;
      if (!misc(false)) return false;
      std::string val;
      bool is_string = false;
      if (!value(depth, &val, &is_string)) return false;
      if (out) {
        // With duplicate keys the last one wins: a later string value replaces the earlier one.
        if (is_string) (*out)[key] = std::move(val);
        else out->erase(key);  // a later value of another kind replaces an earlier string
      }
    }
  }

  const std::string& s_;
  std::size_t pos_ = 0;
};

}  // namespace

// The Reader is built and used within one expression, so its reference to xml stays valid
// throughout.
std::optional<std::map<std::string, std::string>> read_strings(const std::string& xml) {
  return Reader(xml).document();
}

std::optional<std::map<std::string, std::string>> read_file(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO or device; the S_ISREG check below then
  // refuses such a file.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    // Checked again while reading, because the file can grow after fstat.
    if (bytes.size() > kMaxFileBytes) {
      close(fd);
      return std::nullopt;
    }
  }
  close(fd);
  return read_strings(bytes);
}

// Reads and parses the whole file on every call; a key whose value is not a string is absent from
// the map and gives nullopt.
std::optional<std::string> string_value(const std::string& path, const std::string& key) {
  auto dict = read_file(path);
  if (!dict) return std::nullopt;
  auto it = dict->find(key);
  if (it == dict->end()) return std::nullopt;
  return it->second;
}

}  // namespace vx::opener::plist
