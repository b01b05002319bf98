/*
 * Holds the two port checks: one for the allowed service range, one that turns typed digits into a
 * number without applying that range.
 */
#include "main/sites/port_rules.hpp"

#include <string>

namespace qlws {

Status check_port_range(std::uint16_t port) {
  if (port >= kServicePortLow && port <= kServicePortHigh) return {};
  return fail("端口必须在 " + std::to_string(kServicePortLow) + "–" + std::to_string(kServicePortHigh) +
              " 之间（避开系统敏感端口）");
}

std::optional<std::uint16_t> parse_port_text(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so `value` never exceeds 655359 and cannot overflow, however long
    // the text.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace qlws
