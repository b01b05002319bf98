// The rule that every service port lies in 9588–9999, away from the ports
// other programs and the system use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

inline constexpr std::uint16_t kServicePortLow = 9588;
inline constexpr std::uint16_t kServicePortHigh = 9999;

[[nodiscard]] Status check_port_range(std::uint16_t port);

// A port typed by the operator: an optional "+" then one or more decimal
// digits, value at most 65535. Nothing else, not even surrounding blanks.
std::optional<std::uint16_t> parse_port_text(std::string_view text);

}  // namespace qlws
