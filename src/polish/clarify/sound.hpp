// Helpers the corrections share beyond the module's named functions (sound.cpp).
#pragma once

#include <cstddef>
#include <optional>

#include "polish/clarify/clarify.hpp"

namespace vx::clarify {

// Whether every character of `s` is a Han character (U+4E00-U+9FFF); true for "".
bool all_han(u32v s) noexcept;

// The start of the nearest all-Han window of `target`'s length that ends at or before `end` in
// `text` and sounds like `target` or is written `also` (when given), looking back from `end`;
// nullopt when there is none (also for an empty target). Reads one window at a time.
std::optional<std::size_t> nearest_same_sound(u32v text, std::size_t end, u32v target,
                                              std::optional<u32v> also = std::nullopt);

}  // namespace vx::clarify
