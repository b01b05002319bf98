// Refreshing the remote cache and fetching the quota.
#include "cloud/sync/remote_cache.hpp"

#include "cloud/client/api_transport.hpp"
#include "cloud/sync/cloud_map_store.hpp"

namespace qlws {

RemoteListItem remote_item_of(const MineItem& item) {
  return RemoteListItem{item.id,          item.name,       item.access_suffix, item.file_size,
                        item.visit_count, item.updated_at, item.expire_at};
}

void refresh_remote_cache(const CloudSettings& settings, const std::filesystem::path& program_dir) {
  auto mine = fetch_mine(settings);
  if (!mine) return;
  std::vector<RemoteListItem> items;
  items.reserve(mine->items.size());
  for (const MineItem& item : mine->items) items.push_back(remote_item_of(item));
  replace_remote_cache(program_dir, std::move(items));
}

std::optional<CloudQuota> fetch_quota(const CloudSettings& settings) {
  if (settings.list_token.empty()) return std::nullopt;
  auto mine = fetch_mine(settings);
  if (!mine) return std::nullopt;
  return CloudQuota{mine->total, kCloudLimit};
}

}  // namespace qlws
