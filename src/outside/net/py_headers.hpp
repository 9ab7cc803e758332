// Request headers as the bindings of voxtrel.net and its callers take them: any mapping of
// texts (read through items(); a lone surrogate raises UnicodeEncodeError), sent as UTF-8.
#pragma once

#include <string>

#include "core/text.hpp"
#include "outside/net/net.hpp"
#include "py/cast.hpp"

namespace vx::net {

using HeaderItems = vx::py::Items<std::u32string, std::u32string>;

inline Headers headers_of(const HeaderItems& headers) {
  Headers out;
  out.reserve(headers.items.size());
  for (const auto& [name, value] : headers.items)
    out.emplace_back(vx::text::to_utf8(name), vx::text::to_utf8(value));
  return out;
}

}  // namespace vx::net
