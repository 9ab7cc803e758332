// keywatch's real Linux layer: the parent's datagram socket, a pidfd watch of the parent, and the
// keyboard and mouse from the X server through XInput2 raw events (listen-only: no grab, so no
// event is changed, delayed or swallowed).
#pragma once

#include <cstdint>
#include <string>

#include "keywatch.hpp"

namespace vx::keywatch {

// Runs keywatch from its checked settings: connects the socket, watches the parent, opens the
// X server and serves events until the parent ends. Returns the exit status (it may also end the
// process at once with status 3, as the watcher's rules require).
int run_linux(const Settings& settings);

}  // namespace vx::keywatch
