// The public address services for a program under test: one that nothing
// answers, a closed port on loopback (port 9, which no test binds), so that
// no test reaches beyond this machine and none depends on whether it could.
#pragma once

#include <string>
#include <string_view>

namespace qlws::test {

inline constexpr std::string_view kSilentAddressService = "http://127.0.0.1:9/";

// The config.json member that names it.
inline std::string silent_address_services_member() {
  return "\"address_services\": [\"" + std::string(kSilentAddressService) + "\"]";
}

}  // namespace qlws::test
