#include "sites/held_port.hpp"

#include "platform/port_probe.hpp"

namespace qlws::test {

std::unique_ptr<HeldPort> hold_free_port(std::uint16_t low, std::uint16_t high) {
  for (unsigned port = low; port <= high; ++port) {
    // Probed first: on Windows SO_REUSEADDR could bind over another program's listener.
    if (!port_is_free(static_cast<std::uint16_t>(port))) continue;
    auto held = std::make_unique<HeldPort>(static_cast<std::uint16_t>(port));
    if (held->ok()) return held;
  }
  return nullptr;
}

}  // namespace qlws::test
