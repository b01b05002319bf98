// Choosing a port for a site: the first port of the site range that no other
// service of this program uses and no other program holds.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "common/result.hpp"
#include "platform/port_probe.hpp"

namespace qlws {

// Sites start one above the lowest service port, which is the list service's default.
inline constexpr std::uint16_t kFirstSitePort = 9589;

// Whether a port can be listened on now; port_is_free outside tests.
using PortProbe = std::function<bool(std::uint16_t)>;

// The first port from kFirstSitePort to kServicePortHigh that is not
// `excluded` (the list port), not in `used` and free by `is_free`.
[[nodiscard]] Result<std::uint16_t> allocate_port(std::uint16_t excluded, const std::set<std::uint16_t>& used,
                                                  const PortProbe& is_free = port_is_free);

}  // namespace qlws
