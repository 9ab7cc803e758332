/*
 * Computes hex digests through OpenSSL's one-shot EVP_Digest; the text overloads encode to UTF-8
 * first and hash those bytes.
 */
#include "core/hash.hpp"

#include <openssl/evp.h>

#include <stdexcept>

#include "core/text.hpp"

namespace vx::hash {

namespace {

std::string hex_digest(const EVP_MD* md, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &n, md, nullptr) != 1)
    throw std::runtime_error("OpenSSL could not compute the digest");
  static constexpr char hex[] = "0123456789abcdef";
  // Two hex digits per digest byte: SHA-1's 20 bytes give 40 characters and SHA-256's 32 bytes
  // give 64.
  std::string out(2 * std::size_t{n}, '0');
  for (unsigned int i = 0; i < n; ++i) {
    out[2 * i] = hex[digest[i] >> 4];
    out[2 * i + 1] = hex[digest[i] & 15];
  }
  return out;
}

}  // namespace

std::string sha1_hex(std::string_view bytes) { return hex_digest(EVP_sha1(), bytes); }
std::string sha256_hex(std::string_view bytes) { return hex_digest(EVP_sha256(), bytes); }
std::string sha1_hex(std::u32string_view text) { return sha1_hex(text::to_utf8(text)); }
std::string sha256_hex(std::u32string_view text) { return sha256_hex(text::to_utf8(text)); }

}  // namespace vx::hash
