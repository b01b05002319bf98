/*
 * Scans the site ports upwards and returns the first one that passes, so a low port that was given
 * up is handed out again before higher ones.
 */
#include "main/sites/port_allocation.hpp"

#include <string>

#include "main/sites/port_rules.hpp"

namespace qlws {

Result<std::uint16_t> allocate_port(std::uint16_t excluded, const std::set<std::uint16_t>& used,
                                    const PortProbe& is_free) {
  for (unsigned port = kFirstSitePort; port <= kServicePortHigh; ++port) {
    const auto candidate = static_cast<std::uint16_t>(port);
    // Tested before the probe, which then runs only for ports the configuration leaves open.
    if (candidate == excluded || used.contains(candidate)) continue;
    if (is_free(candidate)) return candidate;
  }
  return fail("无可用端口（范围 " + std::to_string(kFirstSitePort) + "–" + std::to_string(kServicePortHigh) +
              " 已满或均被占用）");
}

}  // namespace qlws
