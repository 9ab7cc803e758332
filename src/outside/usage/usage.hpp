// Usage labels: the string under which a call's tokens are billed is a model identifier, or a
// model identifier followed directly (no separator) by FAST_SUFFIX when the call was made on the
// fast tier and used tokens. Python sees the same value as voxtrel.usage.FAST_SUFFIX.
#pragma once

#include <string_view>

namespace vx::usage {

inline constexpr std::u32string_view FAST_SUFFIX = U"@fast";

}  // namespace vx::usage
