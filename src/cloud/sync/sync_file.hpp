// Bringing one local list file's cloud copy up to date.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/client/cloud_settings.hpp"
#include "cloud/sync/cloud_record_store.hpp"
#include "settings/app_config.hpp"

namespace qlws {

struct SyncResult {
  std::string file_name;
  std::string message;
  std::optional<std::string> address;
  bool ok = false;
};

// Uploads the file `name` (a rel_name) unless `map` shows its copy is
// current: list_update for a file with an entry, else list_update of the
// account's list of the same cloud name (adopted into the map), else
// list_create. `map` is the caller's copy and is updated in place; every
// entry put into it is also put into the store at once.
SyncResult sync_file(const CloudSettings& settings, CloudRecordStore& records,
                     const std::filesystem::path& list_dir, std::string_view name, CloudMap& map);

}  // namespace qlws
