// Packaged assets: opening sealed constants and reading packaged text files.
//
// A sealed constant (blob) is "VXS1" + 12-byte nonce + AES-256-GCM ciphertext + 16-byte tag,
// made at build time by tools/seal.cpp under the asset key (vx::sealring::key()), with "VXS1" as
// additional authenticated data. Its plain text is UTF-8.
//
//   open_sealed(blob)  the blob's text as code points; the C++ twin of voxtrel.assets._voxtrel_s.
//                      Throws SealError, never returns garbage:
//                        "sealed constant does not start with VXS1"
//                        "sealed constant is cut short (N bytes; at least 32 expected)"
//                        "sealed constant failed authentication (altered or sealed under
//                         another key)"
//                      Thread-safe (one cipher context per call; the cipher is fetched once and
//                      only read after). Costs about a microsecond plus linear in the length.
//   read_bytes(path)   the file's whole content. Throws std::filesystem::filesystem_error
//                      carrying the errno of the failed system call (ENOENT for a missing file,
//                      EISDIR for a folder), as Python's open() would report it.
//   read_text(path)    the file's whole text, decoded as strict UTF-8 (no newline translation,
//                      a byte-order mark is kept as U+FEFF). Throws as read_bytes, and
//                      std::invalid_argument naming the file for bytes that are not UTF-8.
//                      Thread-safe; one read of the file.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vx::assets {

// Visible from every shared object, so one type identity is caught by any module's binding.
class [[gnu::visibility("default")]] SealError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
  ~SealError() override;  // defined in assets.cpp (the key function)
};

std::u32string open_sealed(std::string_view blob);

std::string read_bytes(const std::filesystem::path& path);

std::u32string read_text(const std::filesystem::path& path);

}  // namespace vx::assets
