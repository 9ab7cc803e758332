// The C++ twin of voxtrel.assets: the error types its C++ callers catch.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "outside/assets/assets.hpp"
#include "sealed/fixture_cpp.hpp"

using namespace vx::assets;
namespace fx = vx::sealed::fixture_cpp;

// The fixture table has nine entries: index_of answers kCount for an unknown name, and entry 4
// opens to an empty text.
TEST(Assets, OpensTheFixtureTable) {
  ASSERT_EQ(fx::kCount, 9u);
  EXPECT_EQ(fx::kNames[0], "_PLAIN");
  EXPECT_EQ(fx::index_of("_PLAIN"), 0u);
  EXPECT_EQ(fx::index_of("_NO_SUCH_ENTRY"), fx::kCount);
  EXPECT_EQ(fx::name(fx::Id::kPlain), "_PLAIN");
  EXPECT_EQ(open_sealed(fx::kEntries[0]), U"你好，世界。");
  EXPECT_EQ(open_sealed(fx::kEntries[4]), U"");
  EXPECT_EQ(open_sealed(fx::kEntries[8]), U"最后一条，没有换行 — end");
}

// Three damaged blobs, each with its exact SealError message: the first four bytes replaced, the
// blob cut to 20 bytes (under the 32-byte minimum the message names), and one middle byte flipped
// with XOR 0x40, so that the prefix and length still pass and only authentication fails.
TEST(Assets, DamagedBlobsThrowSealError) {
  std::string good(fx::kEntries[0]);
  std::string altered = good;
  altered[good.size() / 2] ^= 0x40;
  const std::pair<std::string, std::string> cases[] = {
      {"XXXX" + good.substr(4), "sealed constant does not start with VXS1"},
      {good.substr(0, 20), "sealed constant is cut short (20 bytes; at least 32 expected)"},
      {altered, "sealed constant failed authentication (altered or sealed under another key)"},
  };
  for (const auto& [blob, message] : cases) {
    try {
      open_sealed(blob);
      // Reached only when open_sealed returns without throwing; the loop goes on to the next case
      // either way.
      ADD_FAILURE() << "no error for: " << message;
    } catch (const SealError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // SealError is also caught as std::runtime_error, so callers may catch the wider type.
  EXPECT_THROW(open_sealed(altered), std::runtime_error);
}

TEST(Assets, ReadTextErrors) {
  // create_directories keeps an existing directory, and remove_all at the end clears it.
  auto dir = std::filesystem::temp_directory_path() / "voxtrel_assets_gtest";
  std::filesystem::create_directories(dir);
  try {
    read_text(dir / "missing.txt");
    ADD_FAILURE() << "no error for a missing file";
  } catch (const std::filesystem::filesystem_error& e) {
    // A missing file surfaces as filesystem_error carrying ENOENT and the requested path.
    EXPECT_EQ(e.code().value(), ENOENT);
    EXPECT_EQ(e.path1(), dir / "missing.txt");
  }
  {
    // Each temporary ofstream is flushed and closed at the end of its statement, so both files are
    // complete before read_text opens them; binary mode keeps the \r\n as written.
    std::ofstream(dir / "bad.txt", std::ios::binary) << "ok \xE4\xBD";
    std::ofstream(dir / "good.txt", std::ios::binary) << "第一行\r\n二";
  }
  EXPECT_THROW(read_text(dir / "bad.txt"), std::invalid_argument);
  // The CRLF comes back unchanged, so read_text does not fold line endings.
  EXPECT_EQ(read_text(dir / "good.txt"), U"第一行\r\n二");
  std::filesystem::remove_all(dir);
}
