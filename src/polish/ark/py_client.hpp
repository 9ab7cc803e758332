// The C++ side of a Python ArkClient, for the bindings of other modules (the polishing engine):
// an ArkClient handed to them is unwrapped and its core called directly, without the GIL when
// its transports are native KeepAliveHTTPS ones.
//
//   vx::ark::PyClient* c = nullptr;
//   if (nb::try_cast<vx::ark::PyClient*>(obj, c) && c)
//     reply = c->core->chat(request);                // with the GIL released by the caller
//
// `core` borrows the Python transports that `chat_obj` and `responses_obj` hold: use it only
// while the ArkClient object lives (keep a reference to the object, not a copy of `core`).
// Any other client object (a fake, a wrapper) is called through Python.
#pragma once

#include <nanobind/nanobind.h>

#include <memory>

#include "polish/ark/ark.hpp"

namespace vx::ark {

struct [[gnu::visibility("default")]] PyClient {
  std::shared_ptr<Client> core;
  nanobind::object chat_obj;       // the chat transport as Python sees it (`_transport`)
  nanobind::object responses_obj;  // the Responses transport, or None (`_responses`)
};

}  // namespace vx::ark
