// Inside the module: the generated table of its sealed texts, and the opener of one entry.
#pragma once

#include "polish/ark/ark.hpp"
#include "sealed/ark.hpp"

namespace vx::ark {

using Id = sealed::ark::Id;
namespace sealed = ::vx::sealed::ark;
// Entry `id` of the sealed table, opened now.
u32 open(Id id);

}  // namespace vx::ark
