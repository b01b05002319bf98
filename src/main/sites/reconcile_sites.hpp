// Start-up agreement between the configured sites and the sub-directories of
// the web directory: a directory is a site, a site without its directory is
// forgotten, and sites whose port collides are given another where allowed.
#pragma once

#include <filesystem>

#include "common/result.hpp"
#include "settings/app_config.hpp"
#include "main/sites/port_allocation.hpp"

namespace qlws {

// Brings config.sites in line with `web_dir` and returns whether the list
// changed. A directory that cannot be read fails before anything changed; a
// failure while allocating ports leaves the changes made so far in `config`.
// The caller saves the configuration.
[[nodiscard]] Result<bool> reconcile_sites(AppConfig& config, const std::filesystem::path& web_dir,
                                           const PortProbe& is_free = port_is_free);

}  // namespace qlws
