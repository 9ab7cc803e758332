/*
 * Checks the SHA-1 and SHA-256 hex digests of "abc" against their known values, and that a UTF-32
 * view is hashed as its UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include "core/hash.hpp"

using namespace vx::hash;

TEST(Hash, KnownVectorsAndTextIsUtf8) {
  EXPECT_EQ(sha1_hex(std::string_view("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha256_hex(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(std::u32string_view(U"中")), sha256_hex(std::string_view("\xE4\xB8\xAD")));
}
