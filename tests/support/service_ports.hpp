// Ports for services under test. The list service and the sites only accept
// 9588–9999, so tests take ports from that range that are free right now,
// starting at a different place per test program to keep parallel programs
// apart.
#pragma once

#include <cstdint>

#include "platform/port_probe.hpp"

namespace qlws::test {

// The first port from `start` on (wrapping within 9588–9999) that is free and
// not `other`; 0 when none is.
inline std::uint16_t free_service_port(std::uint16_t start, std::uint16_t other = 0) {
  for (int i = 0; i < 412; ++i) {
    const auto port = static_cast<std::uint16_t>(9588 + (start - 9588 + i) % 412);
    if (port != other && port_is_free(port)) return port;
  }
  return 0;
}

}  // namespace qlws::test
