// The document forms of config.json and of the two legacy files, in both
// directions. Reading is strict: any type error, missing required member,
// repeated record member, byte-order mark or trailing text rejects the whole
// document, and the error says where ("第 2 行第 5 列：…", or the member).
#pragma once

#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "settings/app_config.hpp"

namespace qlws {

// The settings of a config.json text. `list_token` holds the member as
// written (possibly protected).
Result<AppConfig> parse_config_document(std::string_view text);

// The `entries` of a cloud_map.json text.
Result<CloudMap> parse_legacy_cloud_map(std::string_view text);

// The `items` of a cloud_remote_cache.json text.
Result<std::vector<RemoteListItem>> parse_legacy_remote_cache(std::string_view text);

}  // namespace qlws
