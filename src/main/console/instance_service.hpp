// What the system's service manager knows of the instance of a directory,
// for ctl to tell the program's own service from a stranger. Linux asks
// nobody (systemd runs the program as an ordinary user); Windows asks the
// service control manager.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qlws {

// The process id of the service installed for `dir` while it runs.
std::optional<std::uint32_t> running_service_process(const std::filesystem::path& dir);

// Who may send commands, for ctl's refusal line.
std::string_view ctl_access_text();

}  // namespace qlws
