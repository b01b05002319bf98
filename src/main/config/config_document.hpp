// The document forms of config.json and of the two legacy files, in both
// directions. Reading is strict: any type error, missing required member,
// repeated record member or trailing text rejects the whole document.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "main/config/app_config.hpp"

namespace qlws {

// The settings of a config.json text, or nothing when it is not a valid
// document. `list_token` holds the member as written (possibly protected).
std::optional<AppConfig> parse_config_document(std::string_view text);

// The `entries` of a cloud_map.json text, or nothing when it is not valid.
std::optional<CloudMap> parse_legacy_cloud_map(std::string_view text);

// The `items` of a cloud_remote_cache.json text, or nothing when it is not valid.
std::optional<std::vector<RemoteListItem>> parse_legacy_remote_cache(std::string_view text);

}  // namespace qlws
