// What config.json keeps of the cloud: the cloud copy of each local list
// file (cloud_map) and the operator's cloud lists as last fetched
// (remote_cache).
#pragma once

#include <vector>

#include "settings/app_config.hpp"

namespace qlws {

struct CloudRecords {
  CloudMap map;
  std::vector<RemoteListItem> cache;
  bool operator==(const CloudRecords&) const = default;
};

}  // namespace qlws
