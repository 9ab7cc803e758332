// seal: turns a module's sealed.txt into a generated C++ table of sealed blobs.
//
//   seal --key-file KEY --namespace NS --input sealed.txt --header OUT.hpp --source OUT.cpp
//        [--display-name NAME]
//
// sealed.txt is plain UTF-8 with LF line breaks, one entry per block. A block opens with a
// header line
//     === <index> <CONSTANT_NAME> — <role in a few words>
// and its entry is every line after the header up to the next header, exactly, except that the
// line break just before the next header (or the end of the file) is not part of the entry.
// Entries stand in index order from 0, with no gaps. Any deviation (text before the first
// header, a malformed header, an index out of order, a carriage return, bytes that are not
// UTF-8, no entries at all) fails with a message naming the file and line, and no output is
// written.
//
// Each entry is sealed as "VXS1" + 12-byte nonce + AES-256-GCM ciphertext + 16-byte tag under
// the asset key read from KEY (64 hex digits), with "VXS1" as additional authenticated data.
// The nonce is the first 12 bytes of HMAC-SHA256(key, "VXS1 nonce" || index (8 bytes, big
// endian) || text): the same input always gives the same output (reproducible, cache-friendly
// builds), and two different (index, text) pairs never share a nonce in practice.
//
// The key never appears on the command line, in the outputs' comments or in any message.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Entry {
  std::size_t index;
  std::string name;
  std::string text;
};

using Key = std::array<unsigned char, 32>;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("cannot open " + path + ": " + std::strerror(errno));
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw Failure("cannot read " + path);
  return ss.str();
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Key read_key(const std::string& path) {
  std::string s = read_file(path);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  if (s.size() != 64)
    throw Failure("the asset key in " + path + " is not 64 hexadecimal digits");
  Key key{};
  for (std::size_t i = 0; i < 32; ++i) {
    int hi = hex_value(s[2 * i]), lo = hex_value(s[2 * i + 1]);
    if (hi < 0 || lo < 0)
      throw Failure("the asset key in " + path + " is not 64 hexadecimal digits");
    key[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return key;
}

bool is_identifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Python's strict UTF-8 rule: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(const std::string& s, std::size_t& bad_at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = p[i];
    std::size_t len;
    unsigned lo = 0x80, hi = 0xBF;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) { len = 3; lo = 0xA0; }
    else if (c == 0xED) { len = 3; hi = 0x9F; }
    else if (c >= 0xE1 && c <= 0xEF) len = 3;
    else if (c == 0xF0) { len = 4; lo = 0x90; }
    else if (c == 0xF4) { len = 4; hi = 0x8F; }
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else { bad_at = i; return false; }
    if (i + len > n) { bad_at = i; return false; }
    if (p[i + 1] < lo || p[i + 1] > hi) { bad_at = i; return false; }
    for (std::size_t k = 2; k < len; ++k)
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) { bad_at = i; return false; }
    i += len;
  }
  return true;
}

// The enumerator of a constant name: _SPOKEN_EXTRAS_1 gives kSpokenExtras1.
std::string enumerator(const std::string& name) {
  std::string out = "k";
  bool upper = true;
  for (char c : name) {
    if (c == '_') {
      upper = true;
      continue;
    }
    unsigned char u = static_cast<unsigned char>(c);
    out.push_back(static_cast<char>(upper ? std::toupper(u) : std::tolower(u)));
    upper = false;
  }
  return out;
}

const std::string kHeaderMark = "=== ";
const std::string kDash = " \xE2\x80\x94 ";  // " — "

// Parses "=== <index> <NAME> — <role>"; throws with the line number on a malformed header.
Entry parse_header(const std::string& line, const std::string& file, std::size_t lineno) {
  auto bad = [&](const std::string& why) {
    return Failure(file + ":" + std::to_string(lineno) + ": malformed header (" + why +
                   "); expected \"=== <index> <CONSTANT_NAME> \xE2\x80\x94 <role>\"");
  };
  std::size_t pos = kHeaderMark.size();
  std::size_t sp = line.find(' ', pos);
  if (sp == std::string::npos) throw bad("no constant name");
  std::string idx = line.substr(pos, sp - pos);
  if (idx.empty() || idx.size() > 9) throw bad("index is not a number");
  for (char c : idx)
    if (c < '0' || c > '9') throw bad("index is not a number");
  std::size_t dash = line.find(kDash, sp + 1);
  if (dash == std::string::npos) throw bad("no \" \xE2\x80\x94 \" before the role");
  std::string name = line.substr(sp + 1, dash - sp - 1);
  if (!is_identifier(name)) throw bad("constant name \"" + name + "\" is not an identifier");
  if (line.size() == dash + kDash.size()) throw bad("no role after the dash");
  return Entry{static_cast<std::size_t>(std::stoul(idx)), name, {}};
}

std::vector<Entry> parse(const std::string& data, const std::string& file) {
  std::size_t bad_at = 0;
  if (!valid_utf8(data, bad_at)) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < bad_at; ++i) line += data[i] == '\n';
    throw Failure(file + ":" + std::to_string(line) + ": not UTF-8 (invalid byte at offset " +
                  std::to_string(bad_at) + ")");
  }
  std::vector<Entry> entries;
  std::size_t body_start = 0;  // where the current entry's text begins
  std::size_t pos = 0, lineno = 0;
  auto close_entry = [&](std::size_t end) {
    if (entries.empty()) return;
    std::string text = data.substr(body_start, end - body_start);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    entries.back().text = std::move(text);
  };
  while (pos < data.size()) {
    ++lineno;
    std::size_t nl = data.find('\n', pos);
    std::size_t end = nl == std::string::npos ? data.size() : nl;
    std::string line = data.substr(pos, end - pos);
    if (line.find('\r') != std::string::npos)
      throw Failure(file + ":" + std::to_string(lineno) +
                    ": carriage return; sealed texts use LF line breaks only");
    if (line.compare(0, kHeaderMark.size(), kHeaderMark) == 0) {
      Entry e = parse_header(line, file, lineno);
      if (e.index != entries.size())
        throw Failure(file + ":" + std::to_string(lineno) + ": entry index " +
                      std::to_string(e.index) + " where " + std::to_string(entries.size()) +
                      " was expected (indices run from 0 in order, with no gaps)");
      close_entry(pos);
      entries.push_back(std::move(e));
      body_start = nl == std::string::npos ? data.size() : nl + 1;
    } else if (entries.empty()) {
      throw Failure(file + ":" + std::to_string(lineno) +
                    ": text before the first header \"=== 0 <CONSTANT_NAME> \xE2\x80\x94 "
                    "<role>\"");
    }
    pos = nl == std::string::npos ? data.size() : nl + 1;
  }
  close_entry(data.size());
  if (entries.empty()) throw Failure(file + ": no entries");
  std::map<std::string, std::size_t> seen;
  for (const Entry& e : entries) {
    auto [it, fresh] = seen.emplace(e.name, e.index);
    if (!fresh)
      throw Failure(file + ": constant name " + e.name + " is used by entries " +
                    std::to_string(it->second) + " and " + std::to_string(e.index));
  }
  return entries;
}

void openssl_check(int ok, const char* what) {
  if (ok != 1) throw Failure(std::string("OpenSSL failed: ") + what);
}

std::string seal(const Key& key, const Entry& e) {
  // Deterministic nonce: HMAC-SHA256(key, "VXS1 nonce" || index || text)[:12].
  std::string mac_in = "VXS1 nonce";
  for (int shift = 56; shift >= 0; shift -= 8)
    mac_in.push_back(static_cast<char>((static_cast<std::uint64_t>(e.index) >> shift) & 0xFF));
  mac_in += e.text;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int mac_len = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(mac_in.data()), mac_in.size(), mac, &mac_len))
    throw Failure("OpenSSL failed: HMAC-SHA256");
  const unsigned char* nonce = mac;

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) throw Failure("OpenSSL failed: EVP_CIPHER_CTX_new");
  std::string out = "VXS1";
  out.append(reinterpret_cast<const char*>(nonce), 12);
  std::vector<unsigned char> ct(e.text.size() + 16);
  int len = 0, total = 0;
  try {
    openssl_check(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr), "init");
    openssl_check(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr), "iv length");
    openssl_check(EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), nonce), "key");
    openssl_check(EVP_EncryptUpdate(ctx, nullptr, &len,
                                    reinterpret_cast<const unsigned char*>("VXS1"), 4),
                  "aad");
    openssl_check(EVP_EncryptUpdate(ctx, ct.data(), &len,
                                    reinterpret_cast<const unsigned char*>(e.text.data()),
                                    static_cast<int>(e.text.size())),
                  "encrypt");
    total = len;
    openssl_check(EVP_EncryptFinal_ex(ctx, ct.data() + total, &len), "final");
    total += len;
    unsigned char tag[16];
    openssl_check(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag), "tag");
    out.append(reinterpret_cast<const char*>(ct.data()), static_cast<std::size_t>(total));
    out.append(reinterpret_cast<const char*>(tag), 16);
  } catch (...) {
    EVP_CIPHER_CTX_free(ctx);
    throw;
  }
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

// A C++ string literal of arbitrary bytes: octal escapes (never more than three digits, so a
// following character cannot extend them), wrapped every 24 bytes.
std::string literal(const std::string& bytes) {
  std::string out = "std::string_view(\"";
  char buf[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i && i % 24 == 0) out += "\"\n        \"";
    std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned char>(bytes[i]));
    out += buf;
  }
  out += "\", " + std::to_string(bytes.size()) + ")";
  return out;
}

void write_file(const std::string& path, const std::string& content) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw Failure("cannot write " + tmp + ": " + std::strerror(errno));
    out << content;
    if (!out.flush()) throw Failure("cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0)
    throw Failure("cannot move " + tmp + " to " + path + ": " + std::strerror(errno));
}

int run(int argc, char** argv) {
  std::map<std::string, std::string> opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) != 0 || i + 1 >= argc) throw Failure("bad argument: " + a);
    opt[a.substr(2)] = argv[++i];
  }
  for (const char* need : {"key-file", "namespace", "input", "header", "source"})
    if (!opt.count(need)) throw Failure(std::string("missing --") + need);
  const std::string ns = opt["namespace"];
  if (!is_identifier(ns)) throw Failure("namespace \"" + ns + "\" is not an identifier");
  const std::string shown = opt.count("display-name") ? opt["display-name"] : opt["input"];

  const std::vector<Entry> entries = parse(read_file(opt["input"]), shown);
  const Key key = read_key(opt["key-file"]);

  const std::string banner =
      "// Generated by tools/seal.cpp from " + shown + "; do not edit.\n";
  std::string hpp = banner;
  hpp += "#pragma once\n\n#include <cstddef>\n#include <string_view>\n\n";
  hpp += "namespace vx::sealed::" + ns + " {\n\n";
  hpp += "inline constexpr std::size_t kCount = " + std::to_string(entries.size()) + ";\n\n";
  hpp += "// The entries by name: _SPOKEN_EXTRAS_1 is Id::kSpokenExtras1.\n";
  hpp += "enum class Id : std::size_t {\n";
  std::map<std::string, std::string> enumerators;
  for (const Entry& e : entries) {
    std::string id = enumerator(e.name);
    auto [it, fresh] = enumerators.emplace(id, e.name);
    if (!fresh)
      throw Failure(shown + ": constant names " + it->second + " and " + e.name +
                    " give the same enumerator " + id);
    hpp += "  " + id + " = " + std::to_string(e.index) + ",\n";
  }
  hpp += "};\n";
  hpp += "static_assert(static_cast<std::size_t>(Id::" + enumerator(entries.back().name) +
         ") + 1 == kCount);\n\n";
  hpp += "// Each entry is a sealed blob (binary bytes): open it with vx::assets::open_sealed.\n";
  hpp += "extern const std::string_view kEntries[kCount];\n";
  hpp += "inline constexpr std::string_view kNames[kCount] = {\n";
  for (const Entry& e : entries) hpp += "    \"" + e.name + "\",\n";
  hpp += "};\n\n";
  hpp += "inline std::string_view entry(Id id) {\n"
         "  return kEntries[static_cast<std::size_t>(id)];\n}\n";
  hpp += "inline constexpr std::string_view name(Id id) {\n"
         "  return kNames[static_cast<std::size_t>(id)];\n}\n";
  hpp += "// The index of the entry named `name`, or kCount when there is none.\n";
  hpp += "inline constexpr std::size_t index_of(std::string_view name) {\n"
         "  for (std::size_t i = 0; i < kCount; ++i)\n"
         "    if (kNames[i] == name) return i;\n"
         "  return kCount;\n}\n";
  hpp += "\n}  // namespace vx::sealed::" + ns + "\n";

  std::string cpp = banner;
  cpp += "#include \"sealed/" + ns + ".hpp\"\n\n";
  cpp += "namespace vx::sealed::" + ns + " {\n\n";
  cpp += "const std::string_view kEntries[kCount] = {\n";
  for (const Entry& e : entries) {
    cpp += "    // " + std::to_string(e.index) + " " + e.name + "\n";
    cpp += "    " + literal(seal(key, e)) + ",\n";
  }
  cpp += "};\n\n}  // namespace vx::sealed::" + ns + "\n";

  write_file(opt["header"], hpp);
  write_file(opt["source"], cpp);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "seal: error: " << e.what() << "\n";
    return 1;
  }
}
