// Refreshing the remote cache and fetching the quota.
#include "cloud/sync/remote_cache.hpp"

#include "cloud/client/api_transport.hpp"
#include "cloud/sync/cloud_record_store.hpp"

namespace qlws {

void refresh_remote_cache(const CloudSettings& settings, CloudRecordStore& records) {
  auto mine = fetch_mine(settings);
  if (!mine) return;
  records.replace_cache(settings.list_token, std::move(mine->items));
}

std::optional<CloudQuota> fetch_quota(const CloudSettings& settings) {
  if (settings.list_token.empty()) return std::nullopt;
  // Makes its own request instead of counting the cache, so it also serves download_cloud_list,
  // which does not refresh the cache.
  auto mine = fetch_mine(settings);
  if (!mine) return std::nullopt;
  return CloudQuota{mine->total, kCloudLimit};
}

}  // namespace qlws
