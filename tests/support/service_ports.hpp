// Ports for services under test. The list service and the sites only accept
// 9588–9999. A test takes a port of that range that nothing listens on at
// this moment; the search starts at a random port, so test programs running
// side by side seldom reach for the same one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>

#include "platform/port_probe.hpp"

namespace qlws::test {

// A free port of 9588–9999 that is not in `avoid`; 0 when none is.
inline std::uint16_t free_service_port(std::initializer_list<std::uint16_t> avoid = {}) {
  constexpr int kLow = 9588, kCount = 9999 - 9588 + 1;
  static std::mt19937 random{std::random_device{}()};
  const int start = std::uniform_int_distribution<int>(0, kCount - 1)(random);
  for (int i = 0; i < kCount; ++i) {
    const auto port = static_cast<std::uint16_t>(kLow + (start + i) % kCount);
    bool avoided = false;
    for (const std::uint16_t other : avoid) avoided = avoided || other == port;
    if (!avoided && port_is_free(port)) return port;
  }
  return 0;
}

}  // namespace qlws::test
