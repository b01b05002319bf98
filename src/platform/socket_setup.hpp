// Socket options that differ between the platforms.
#pragma once

#include <cstdint>

namespace qlws {

// Prepares a freshly opened, not yet bound listening socket. On Windows the
// port is claimed exclusively (SO_EXCLUSIVEADDRUSE, never SO_REUSEADDR, which
// there would let a second program bind the same port and take part of the
// traffic). On Linux SO_REUSEADDR, so a restart is not refused while old
// connections linger in TIME_WAIT. Returns 0 or the native error code.
int prepare_listen_socket(std::uintptr_t native_socket);

}  // namespace qlws
