// The two list_mine steps that end most workers: refreshing the remote cache,
// and fetching the quota for the status text.
#pragma once

#include <optional>

#include "cloud/client/api_records.hpp"
#include "cloud/client/cloud_settings.hpp"
#include "cloud/cloud_event.hpp"
#include "cloud/sync/cloud_record_store.hpp"
#include "settings/app_config.hpp"

namespace qlws {

// list_mine, and on success the remote cache replaced by its items, unless
// the session has ended meanwhile (its token is no longer
// settings.list_token). A failure changes nothing and is not reported.
void refresh_remote_cache(const CloudSettings& settings, CloudRecordStore& records);

// (total of list_mine, 20); nothing without a token or when list_mine fails.
std::optional<CloudQuota> fetch_quota(const CloudSettings& settings);

}  // namespace qlws
