// Inside the module: the generated table of its sealed texts, the opener of one entry, and the
// small helpers its request and reply code share.
#pragma once

#include <chrono>

#include "polish/ark/ark.hpp"
#include "sealed/ark.hpp"

namespace vx::ark {

using Id = sealed::ark::Id;
namespace sealed = ::vx::sealed::ark;
// Entry `id` of the sealed table, opened now.
u32 open(Id id);

// obj[name], or null when absent (obj must be an object).
inline const json::Value* member(const json::Value& obj, const char* name) {
  auto it = obj.find(name);
  return it == obj.end() ? nullptr : &*it;
}

// One chat message of a request body ({"role": role, "content": content}).
inline json::Value message(const char* role, u32v content) {
  return json::Value{{"role", role}, {"content", body_text(content)}};
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vx::ark
