// delete_cloud_copy and delete_cloud_list.
#include "cloud/client/cloud_actions.hpp"
#include "cloud/sync/cloud_workers.hpp"
#include "cloud/sync/remote_cache.hpp"

namespace qlws {

void delete_cloud_copy(const CloudSettings& settings, const SharedCloudRecords& records,
                       const std::string& name, const CloudReporter& events) {
  CloudDeleted outcome{name, false, {}, std::nullopt};
  if (const auto entry = records->entry(name)) {
    const std::uint64_t id = entry->id;
    if (auto deleted = list_delete(settings, id)) {
      records->remove_entry(name, id);
    } else {
      // The entry stays: the copy still exists and can be
      // deleted by hand or found again.
      outcome.failed = true;
      outcome.error = std::move(deleted.error());
    }
  }
  refresh_remote_cache(settings, *records);
  outcome.quota = fetch_quota(settings);
  events.send(std::move(outcome));
}

void delete_cloud_list(const CloudSettings& settings, const SharedCloudRecords& records,
                       std::uint64_t id, const std::string& name, const CloudReporter& events) {
  CloudDeleted outcome{name, false, {}, std::nullopt};
  if (auto deleted = list_delete(settings, id)) {
    records->remove_entries_of(id);
    refresh_remote_cache(settings, *records);
  } else {
    outcome.failed = true;
    outcome.error = std::move(deleted.error());
  }
  outcome.quota = fetch_quota(settings);
  events.send(std::move(outcome));
}

}  // namespace qlws
