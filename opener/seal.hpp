// A bundle's seal: the SHA-256 of every file and symbolic link in the bundle, in one text file
// at Contents/_CodeSignature/Seal, signed with an Ed25519 key of the build. The build tool
// (tools/bundle_seal) writes it; the opener checks it before it lifts the quarantine mark.
//
// The seal file:
//   voxtrel-seal 1
//   f <sha256 of the content, 64 hex digits> <path>     one line per regular file
//   l <sha256 of the link's target text> <path>         one line per symbolic link
//   signature <Ed25519 signature, 128 hex digits>
// Paths are relative to the bundle, sorted by their bytes, with '%', bytes below 0x21 and
// bytes from 0x7F on written as %XX. The signature covers every byte before its line. The
// seal file itself is the one entry not listed; folders are not listed.
//
// The walk is physical (a link is hashed as a link and never followed), opens each entry
// relative to its open folder without following a link, and never leaves the bundle's file
// system. A bundle holding anything else (a device, a socket, a pipe, a mount) cannot be sealed
// and never checks as sealed. Functions are safe to call from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::opener::seal {

inline constexpr const char* kSealPath = "Contents/_CodeSignature/Seal";
inline constexpr std::size_t kMaxSealBytes = 64u << 20;
inline constexpr int kMaxDepth = 128;

using PublicKey = std::array<unsigned char, 32>;

struct Entry {
  char kind;         // 'f' or 'l'
  std::string hash;  // 64 lower-case hex digits
  std::string path;  // relative, unescaped
  bool operator==(const Entry&) const = default;
};

// Every file and link of the bundle, sorted by path; nullopt when the walk meets an entry of
// another kind, another file system, a folder deeper than kMaxDepth, or a read error.
std::optional<std::vector<Entry>> list(const std::string& bundle);

// The seal's lines before the signature.
std::string manifest(const std::vector<Entry>& entries);

// Whether the bundle's seal was signed with `key` and lists exactly what the bundle holds.
bool verify(const std::string& bundle, const PublicKey& key);

// For the build tool. A new Ed25519 private key as PEM; its raw public key; a signed seal.
std::optional<std::string> new_private_key();
std::optional<PublicKey> public_key(const std::string& private_pem);
std::optional<std::string> signed_seal(const std::vector<Entry>& entries,
                                       const std::string& private_pem);

}  // namespace vx::opener::seal
