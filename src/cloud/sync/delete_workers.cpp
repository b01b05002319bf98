// delete_cloud_copy and delete_cloud_list.
#include "cloud/client/cloud_actions.hpp"
#include "cloud/sync/cloud_map_store.hpp"
#include "cloud/sync/cloud_workers.hpp"
#include "cloud/sync/remote_cache.hpp"

namespace qlws {

// The id comes from config.json as it stands when the worker runs. A name without an entry sends
// no delete request and counts as success, since there is no known copy to remove; the cache
// refresh, the quota and the event follow in every case.
void delete_cloud_copy(const CloudSettings& settings, const std::filesystem::path& program_dir,
                       const std::string& name, const CloudReporter& events) {
  CloudDeleted outcome{name, false, {}, std::nullopt};
  const CloudMap map = read_cloud_map(program_dir);
  if (const auto entry = map.find(name); entry != map.end()) {
    const std::uint64_t id = entry->second.id;
    if (auto deleted = list_delete(settings, id)) {
      remove_cloud_entry(program_dir, name, id);
    } else {
      // The entry stays in the file: the copy still exists and can be
      // deleted by hand or found again.
      outcome.failed = true;
      outcome.error = std::move(deleted.error());
    }
  }
  refresh_remote_cache(settings, program_dir);
  outcome.quota = fetch_quota(settings);
  events.send(std::move(outcome));
}

void delete_cloud_list(const CloudSettings& settings, const std::filesystem::path& program_dir,
                       std::uint64_t id, const std::string& name, const CloudReporter& events) {
  CloudDeleted outcome{name, false, {}, std::nullopt};
  // Only a successful deletion touches the map and the cache. Entries go by id because the caller
  // has no local file name to look up, and several names may point at one list.
  if (auto deleted = list_delete(settings, id)) {
    remove_cloud_entries_of(program_dir, id);
    refresh_remote_cache(settings, program_dir);
  } else {
    outcome.failed = true;
    outcome.error = std::move(deleted.error());
  }
  // Asked after the deletion, so the total already reflects it.
  outcome.quota = fetch_quota(settings);
  events.send(std::move(outcome));
}

}  // namespace qlws
