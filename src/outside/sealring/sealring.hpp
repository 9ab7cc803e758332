// The asset key: 32 bytes fixed when the package is built (the build setting VOXTREL_ASSET_KEY,
// or a key drawn at random into the build folder). The source holds no value; the definition is
// generated at configure time.
//
//   key()  the key's 32 bytes. Constant for the life of the process; thread-safe; free.
#pragma once

#include <array>

namespace vx::sealring {

const std::array<unsigned char, 32>& key();

}  // namespace vx::sealring
