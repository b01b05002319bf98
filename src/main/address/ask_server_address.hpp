// Asking the operator for the server's address when no public address
// service answered, and remembering the answer as server_ip.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "main/app/ui.hpp"
#include "settings/app_config.hpp"

namespace qlws {

// Shows the address dialog until a valid IPv4 address is typed; saves it as
// server_ip. Nothing when the operator cancels.
std::optional<std::string> ask_server_address(DialogPort& ui, AppConfig& config,
                                              const std::filesystem::path& program_dir);

}  // namespace qlws
