/*
 * Builds, renders, signs and checks a bundle's seal. list() walks the bundle through open folder
 * descriptors, hashes each regular file's content and each link's target text into Entry records,
 * and sorts them by path. manifest() turns those records into the text that is signed.
 * signed_seal() signs that text with an Ed25519 key read from PEM and appends the signature line.
 * verify() checks that signature over the stored text first, then walks the bundle again and
 * requires the fresh manifest to equal the stored text byte for byte.
 */
#include "seal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vx::opener::seal {
namespace {

// First line of every manifest; verify compares whole manifests, so a seal with another header
// fails.
constexpr const char* kHeader = "voxtrel-seal 1\n";
constexpr const char* kSignature = "signature ";

// Owns one descriptor and closes it when it leaves scope, so every early return in walk and
// read_seal_file releases what it opened; copying is disabled so the same descriptor cannot be
// closed twice.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

std::string hex(const unsigned char* p, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// Accepts only the lower-case digits that hex() writes, so each signature has a single spelling;
// an odd length or any other character gives nullopt.
std::optional<std::string> unhex(const std::string& s) {
  if (s.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      char c = s[i + k];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else return std::nullopt;
      v = v * 16 + d;
    }
    out += static_cast<char>(v);
  }
  return out;
}

// Percent-escapes the bytes that would split the space-separated fields or the line, and '%'
// itself, so the escaped form cannot be misread; for example "a b" becomes "a%20b".
std::string escape(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7F || c == '%') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Hashes from the descriptor's current offset to end of file, and retries any read interrupted by
// a signal.
std::optional<std::string> sha256_fd(int fd) {
  MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf, static_cast<std::size_t>(n));
  }
  unsigned char md[32];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1 || len != 32) return std::nullopt;
  return hex(md, 32);
}

std::optional<std::string> sha256(const std::string& bytes) {
  unsigned char md[32];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1 || len != 32)
    return std::nullopt;
  return hex(md, 32);
}

// Lists the folder open as `dirfd` (prefix: its path inside the bundle, ending in '/' or empty).
bool walk(int dirfd, const std::string& prefix, dev_t dev, int depth, std::vector<Entry>& out) {
  if (depth > kMaxDepth) return false;
  // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
  // handed over and dirfd stays open for the fstatat and openat calls below.
  int dup_fd = dup(dirfd);
  if (dup_fd < 0) return false;
  DIR* dir = fdopendir(dup_fd);
  if (dir == nullptr) {
    close(dup_fd);
    return false;
  }
  struct Closer {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, Closer> guard(dir);
  std::vector<std::string> names;
  // errno is cleared first so that, when readdir returns null, a nonzero errno means a read error
  // rather than the end of the folder.
  errno = 0;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  if (errno != 0) return false;
  for (const auto& name : names) {
    std::string rel = prefix + name;
    // Only the full relative path is skipped, so a file named Seal anywhere else is still hashed.
    if (rel == kSealPath) continue;
    struct stat st;
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (st.st_dev != dev) return false;
    if (S_ISLNK(st.st_mode)) {
      // The buffer is one byte larger than the size stat reported, so a target that grew in the
      // meantime fills it completely and is refused instead of being hashed cut short.
      std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
      ssize_t n = readlinkat(dirfd, name.c_str(), target.data(), target.size());
      if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return false;
      target.resize(static_cast<std::size_t>(n));
      auto h = sha256(target);
      if (!h) return false;
      out.push_back({'l', *h, rel});
    } else if (S_ISREG(st.st_mode)) {
      // The entry is reopened without following links and checked again through the open
      // descriptor, so a swap after fstatat to a link, a non-regular file or another device fails.
      // O_NONBLOCK keeps the open from waiting if the entry became a FIFO.
      Fd f(openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      struct stat fst;
      if (f.fd < 0 || fstat(f.fd, &fst) != 0 || !S_ISREG(fst.st_mode) || fst.st_dev != dev)
        return false;
      auto h = sha256_fd(f.fd);
      if (!h) return false;
      out.push_back({'f', *h, rel});
    } else if (S_ISDIR(st.st_mode)) {
      Fd sub(openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
      struct stat dst;
      if (sub.fd < 0 || fstat(sub.fd, &dst) != 0 || dst.st_dev != dev) return false;
      // Subfolders are listed with their own path and a '/' as prefix; folders themselves produce
      // no entry.
      if (!walk(sub.fd, rel + "/", dev, depth + 1, out)) return false;
    } else {
      return false;
    }
  }
  return true;
}

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Pkey read_private(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!bio) return Pkey(nullptr, &EVP_PKEY_free);
  Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  // A key of any other algorithm is dropped, so callers only ever get an Ed25519 key or null.
  if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) key.reset();
  return key;
}

std::optional<std::string> read_seal_file(const std::string& bundle) {
  // Each component is opened with O_NOFOLLOW relative to the one before it, so a link anywhere on
  // the path to the seal makes the seal unreadable.
  Fd root(open(bundle.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  if (root.fd < 0) return std::nullopt;
  Fd contents(openat(root.fd, "Contents", O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  if (contents.fd < 0) return std::nullopt;
  Fd sig(openat(contents.fd, "_CodeSignature", O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  if (sig.fd < 0) return std::nullopt;
  Fd f(openat(sig.fd, "Seal", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (f.fd < 0 || fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > kMaxSealBytes)
    return std::nullopt;
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxSealBytes) return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::optional<std::vector<Entry>> list(const std::string& bundle) {
  Fd root(open(bundle.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  if (root.fd < 0 || fstat(root.fd, &st) != 0) return std::nullopt;
  std::vector<Entry> out;
  if (!walk(root.fd, "", st.st_dev, 0, out)) return std::nullopt;
  // The sort fixes an order that does not depend on readdir, so the same contents always give the
  // same manifest.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
  return out;
}

std::string manifest(const std::vector<Entry>& entries) {
  std::string out = kHeader;
  for (const auto& e : entries) {
    out += e.kind;
    out += ' ';
    out += e.hash;
    out += ' ';
    out += escape(e.path);
    out += '\n';
  }
  return out;
}

bool verify(const std::string& bundle, const PublicKey& key) {
  auto seal = read_seal_file(bundle);
  if (!seal) return false;
  // The last line is the signature; it covers everything before it.
  if (seal->empty() || seal->back() != '\n') return false;
  // Searching from size-2 skips the final newline and finds the one before the signature line. For
  // "H\nsignature ab\n" (15 bytes) it finds index 1, so body is "H\n" and last is "signature ab".
  // With no earlier newline, body is empty.
  auto start = seal->rfind('\n', seal->size() - 2);
  start = start == std::string::npos ? 0 : start + 1;
  std::string body = seal->substr(0, start);
  std::string last = seal->substr(start, seal->size() - 1 - start);
  if (last.compare(0, std::strlen(kSignature), kSignature) != 0) return false;
  auto sig = unhex(last.substr(std::strlen(kSignature)));
  if (!sig || sig->size() != 64) return false;

  Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
            &EVP_PKEY_free);
  MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 takes no separate digest, so the digest is null and the whole message goes to the
  // one-shot EVP_DigestVerify.
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    return false;
  if (EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                       reinterpret_cast<const unsigned char*>(body.data()), body.size()) != 1)
    return false;

  // Signed by us: now the bundle must hold exactly what the seal lists, byte for byte.
  auto entries = list(bundle);
  // The fresh manifest begins with kHeader, so this comparison also checks the header line.
  return entries && manifest(*entries) == body;
}

std::optional<std::string> new_private_key() {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
  if (!key) return std::nullopt;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return std::nullopt;
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  // The bytes belong to the BIO and are copied into the string before the BIO is freed.
  return std::string(data, static_cast<std::size_t>(n));
}

std::optional<PublicKey> public_key(const std::string& private_pem) {
  Pkey key = read_private(private_pem);
  if (!key) return std::nullopt;
  PublicKey out{};
  std::size_t len = out.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), out.data(), &len) != 1 || len != out.size())
    return std::nullopt;
  return out;
}

std::optional<std::string> signed_seal(const std::vector<Entry>& entries,
                                       const std::string& private_pem) {
  Pkey key = read_private(private_pem);
  MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return std::nullopt;
  std::string body = manifest(entries);
  unsigned char sig[64];
  std::size_t len = sizeof sig;
  const auto* msg = reinterpret_cast<const unsigned char*>(body.data());
  if (EVP_DigestSign(ctx.get(), sig, &len, msg, body.size()) != 1 ||
      len != sizeof sig)
    return std::nullopt;
  // Produces exactly the layout verify splits apart: the manifest, then one signature line of 128
  // hex digits ending in a newline.
  return body + kSignature + hex(sig, len) + "\n";
}

}  // namespace vx::opener::seal
