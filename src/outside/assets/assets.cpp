/*
 * Opens sealed constants by checking the VXS1 prefix and the length, then decrypting the middle
 * bytes with AES-256-GCM under sealring's key, with the prefix as authenticated data, and decoding
 * the result as strict UTF-8. It also reads whole files through POSIX calls. The cipher is fetched
 * once and shared, while each open_sealed call owns its own context, which CtxFree releases.
 * read_text decodes the output of read_bytes as strict UTF-8.
 */
#include "outside/assets/assets.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "core/text.hpp"
#include "outside/sealring/sealring.hpp"

namespace vx::assets {

SealError::~SealError() = default;

namespace {

constexpr std::string_view kMagic = "VXS1";
constexpr std::size_t kNonce = 12, kTag = 16;
// Magic 4 plus nonce 12 plus tag 16 gives 32, so a blob of exactly 32 bytes has an empty body.
constexpr std::size_t kMinimum = kMagic.size() + kNonce + kTag;

// Fetched once; an EVP_CIPHER is immutable and safe to share between threads.
const EVP_CIPHER* aes_256_gcm() {
  static const EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  if (!cipher) throw SealError("AES-256-GCM is not available from OpenSSL");
  return cipher;
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::u32string open_sealed(std::string_view blob) {
  // A blob shorter than four bytes fails here rather than at the length check, since substr then
  // yields fewer bytes than the magic.
  if (blob.substr(0, kMagic.size()) != kMagic)
    throw SealError("sealed constant does not start with VXS1");
  if (blob.size() < kMinimum)
    throw SealError("sealed constant is cut short (" + std::to_string(blob.size()) +
                    " bytes; at least " + std::to_string(kMinimum) + " expected)");
  const std::string_view nonce = blob.substr(kMagic.size(), kNonce);
  // The body is everything between nonce and tag: a 40-byte blob gives an 8-byte body starting at
  // offset 16.
  const std::string_view body = blob.substr(kMagic.size() + kNonce, blob.size() - kMinimum);
  std::string tag(blob.substr(blob.size() - kTag));  // the tag setter wants a mutable buffer

  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw SealError("cannot open sealed constant: out of memory");
  std::string plain(body.size(), '\0');
  int len = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  // EVP_DecryptInit_ex2 takes the IV length from the cipher's default, 12 bytes for GCM.
  bool ok = EVP_DecryptInit_ex2(ctx.get(), aes_256_gcm(), vx::sealring::key().data(),
                                bytes(nonce), nullptr) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(kMagic),
                              static_cast<int>(kMagic.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), out, &len, bytes(body), static_cast<int>(body.size())) ==
                1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTag),
                                tag.data()) == 1;
  int final_len = 0;
  // GCM checks the tag only in the final step, so plain must not be trusted until this succeeds.
  if (ok) ok = EVP_DecryptFinal_ex(ctx.get(), out + len, &final_len) == 1;
  if (!ok)
    throw SealError(
        "sealed constant failed authentication (altered or sealed under another key)");
  try {
    // A decoding failure is rethrown as SealError, so callers of open_sealed see only that one
    // exception type.
    return text::from_utf8(plain, text::Errors::strict);
  } catch (const std::invalid_argument&) {
    throw SealError("sealed constant does not hold UTF-8 text");
  }
}

std::string read_bytes(const std::filesystem::path& path) {
  // fail reads errno itself, so it must run before any other call can overwrite errno.
  auto fail = [&](const char* what) {
    int err = errno;
    throw std::filesystem::filesystem_error(what, path, std::error_code(err, std::generic_category()));
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open packaged file");
  std::string data;
  struct stat st {};
  // The fstat size is only a reservation hint; the loop reads to end of file regardless.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      // close may change errno, so the read's saved errno is restored before fail reports it.
      errno = err;
      fail("cannot read packaged file");
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

std::u32string read_text(const std::filesystem::path& path) {
  std::string data = read_bytes(path);
  try {
    return text::from_utf8(data, text::Errors::strict);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(path.string() + " is not UTF-8 text: " + e.what());
  }
}

}  // namespace vx::assets
