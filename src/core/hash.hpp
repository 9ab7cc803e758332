// SHA-1 and SHA-256 digests as lower-case hex (hashlib's hexdigest()), through OpenSSL's EVP.
//
//   sha1_hex(bytes)   / sha256_hex(bytes)   digest of the bytes as given.
//   sha1_hex(text)    / sha256_hex(text)    digest of the text's UTF-8 encoding
//                                           (hashlib.sha256(text.encode("utf-8")).hexdigest()).
// Thread-safe; linear in the input. Throws std::runtime_error only if OpenSSL itself fails.
#pragma once

#include <string>
#include <string_view>

namespace vx::hash {

std::string sha1_hex(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);
std::string sha1_hex(std::u32string_view text);
std::string sha256_hex(std::u32string_view text);

}  // namespace vx::hash
