// The steps of start-up that both front ends share, before the App exists.
#pragma once

#include <filesystem>

#include "common/result.hpp"
#include "main/app/app_state.hpp"
#include "main/sites/port_allocation.hpp"
#include "settings/cloud_addresses.hpp"

namespace qlws {

// program_dir from the executable's path; "无法确定程序目录" when it cannot be had.
Result<std::filesystem::path> find_program_dir();

// Creates 列表目录 and 网页目录 beside the executable (missing parents too).
Result<AppPaths> prepare_directories(const std::filesystem::path& program_dir);

// Loads the settings (load_config_at_start, the cloud addresses held to
// `rule`) and brings the sites in line with 网页目录, saving when anything
// changed (failures of either are ignored). New sites get ports that
// `is_free` admits (the App's is_port_free).
StartupConfig load_startup_config(const AppPaths& paths, const PortProbe& is_free = port_is_free);
StartupConfig load_startup_config(const AppPaths& paths, const PortProbe& is_free, CloudAddressRule rule);

}  // namespace qlws
