// The address under which the list service serves a list file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qlws {

// "http://{host}:{port}/{path}" where path is `rel_name` with every byte other
// than A-Z a-z 0-9 - . _ ~ / written as %XX (upper-case hex).
std::string local_list_address(std::string_view host, std::uint16_t port, std::string_view rel_name);

}  // namespace qlws
