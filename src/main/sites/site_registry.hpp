// The site operations behind the site commands: create, delete, set the port,
// enable or disable. Each changes only the configuration it is given, and only
// when it succeeds; the caller saves it and starts or stops servers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/result.hpp"
#include "settings/app_config.hpp"
#include "main/sites/port_allocation.hpp"

namespace qlws {

// The first record named exactly `name`, or nullptr.
SiteConfig* find_site(AppConfig& config, std::string_view name);
const SiteConfig* find_site(const AppConfig& config, std::string_view name);

// Makes the directory web_dir/name with its first page and appends an "auto",
// enabled record on a free port. The name is the typed text trimmed.
[[nodiscard]] Result<SiteConfig> create_site(AppConfig& config, const std::filesystem::path& web_dir,
                                             std::string_view typed_name, const PortProbe& is_free = port_is_free);

// Deletes the site's directory with everything in it (links inside are
// removed, never followed), then every record of that name. A plain file of
// that name stays. A name that could not be a site directory touches nothing
// on disk: it would name something outside the web directory.
[[nodiscard]] Status delete_site(AppConfig& config, const std::filesystem::path& web_dir, std::string_view name);

// The operator's own port for the site; the site becomes "manual".
[[nodiscard]] Status set_site_port(AppConfig& config, std::string_view name, std::uint16_t port,
                                   const PortProbe& is_free = port_is_free);

[[nodiscard]] Status set_site_enabled(AppConfig& config, std::string_view name, bool enabled);

}  // namespace qlws
