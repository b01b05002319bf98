#include "sites/held_port.hpp"

#include <algorithm>

#include "main/sites/port_allocation.hpp"
#include "platform/port_probe.hpp"
#include "support/service_ports.hpp"

namespace qlws::test {

std::unique_ptr<HeldPort> hold_free_site_port() {
  const PortSlice slice = test_port_slice();
  for (unsigned port = std::max(slice.low, kFirstSitePort); port <= slice.high; ++port) {
    // Probed first: on Windows SO_REUSEADDR could bind over another program's listener.
    if (!port_is_free(static_cast<std::uint16_t>(port))) continue;
    auto held = std::make_unique<HeldPort>(static_cast<std::uint16_t>(port));
    if (held->ok()) return held;
  }
  return nullptr;
}

}  // namespace qlws::test
