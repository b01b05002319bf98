// How many descriptors (files and sockets) the process may hold open, which
// bounds how many connections the HTTP services can keep.
#pragma once

#include <cstdint>

namespace qlws {

// Raises the limit as far as the process is allowed (on Linux the soft limit
// to the hard one) and returns the limit now in force. Called once at start.
std::uint64_t raise_descriptor_limit();

// The limit in force. On Windows sockets are bounded by memory alone; a
// figure that stands for that is returned.
std::uint64_t descriptor_limit();

}  // namespace qlws
