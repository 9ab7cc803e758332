// The driver: up to three passes, each applying the first correction that finds something.
#include "polish/clarify/clarify.hpp"

namespace vx::clarify {

u32 apply(u32v text) {
  using Correction = std::optional<u32> (*)(u32v);
  static constexpr Correction kOrder[] = {&apply_example, &apply_split, &apply_radical,
                                          &apply_retract, &apply_change_of_mind};
  u32 current(text);
  for (int pass = 0; pass < 3; ++pass) {
    std::optional<u32> out;
    for (Correction correction : kOrder)
      if ((out = correction(current))) break;
    if (!out || *out == current) break;
    current = std::move(*out);
  }
  return current;
}

}  // namespace vx::clarify
