// What the system knows of the instance of a directory, for ctl to tell the
// program's own service from a stranger. Windows asks the service control
// manager; on Linux, where systemd runs the program as an ordinary user (the
// package's own user, in a state directory that user owns), root trusts the
// owner of the directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qlws {

// The process id of the service installed for `dir` while it runs.
std::optional<std::uint32_t> running_service_process(const std::filesystem::path& dir);

// Linux: whether this process is root and `peer_user_id` owns `dir`, so that
// root's ctl may send to the instance that user runs there. Windows: false.
bool superuser_trusts_directory_owner(const std::filesystem::path& dir, std::string_view peer_user_id);

// Who may send commands, for ctl's refusal line.
std::string_view ctl_access_text();

}  // namespace qlws
