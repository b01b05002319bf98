// Whether a service could listen on a TCP port at this moment: the check the
// site ports are chosen and changed by, before any server is started on them.
#pragma once

#include <cstdint>

namespace qlws {

// True when a TCP listener can be bound on 0.0.0.0 at `port` and listen there.
// The socket is closed again at once; nothing stays reserved.
bool port_is_free(std::uint16_t port);

}  // namespace qlws
