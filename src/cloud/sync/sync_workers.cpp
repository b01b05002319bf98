// sync_all and sync_one.
#include <string_view>

#include "cloud/sync/cloud_workers.hpp"
#include "cloud/sync/remote_cache.hpp"
#include "cloud/sync/sync_file.hpp"
#include "cloud/content/list_names.hpp"
#include "list_files/catalogue.hpp"

namespace qlws {

namespace {

// The service's words for a session it no longer accepts. Only the message is
// looked at, not the file name in front of it: a file named 令牌.txt must
// not log the operator out.
bool rejects_token(std::string_view message) {
  return message.find("请先登录") != std::string_view::npos || message.find("令牌") != std::string_view::npos;
}

}  // namespace

void sync_all(const CloudSettings& settings, const SharedCloudRecords& records,
              const std::filesystem::path& list_dir, const CloudReporter& events) {
  SyncFinished outcome;
  auto catalogue = scan_catalogue(list_dir);
  if (!catalogue) {
    outcome.failed = 1;
    outcome.token_rejected = rejects_token(catalogue.error());
    outcome.failure_lines.push_back(std::move(catalogue.error()));
  } else {
    // sync_file writes each change through the store as it makes it, so
    // there is nothing left to write from this copy at the end.
    CloudMap map = records->map();
    for (const ListEntry& entry : *catalogue) {
      if (!is_txt_name(entry.rel_name)) continue;
      const SyncResult result = sync_file(settings, *records, list_dir, entry.rel_name, map);
      if (result.ok) {
        ++outcome.ok;
        continue;
      }
      ++outcome.failed;
      outcome.token_rejected = outcome.token_rejected || rejects_token(result.message);
      outcome.failure_lines.push_back(result.file_name + "：" + result.message);
    }
    refresh_remote_cache(settings, *records);
  }
  outcome.quota = fetch_quota(settings);
  events.send(std::move(outcome));
}

void sync_one(const CloudSettings& settings, const SharedCloudRecords& records,
              const std::filesystem::path& list_dir, const std::string& name,
              const CloudReporter& events) {
  CloudMap map = records->map();
  SyncResult result = sync_file(settings, *records, list_dir, name, map);
  refresh_remote_cache(settings, *records);
  events.send(FileSynced{std::move(result.message), std::move(result.address), result.ok, fetch_quota(settings)});
}

}  // namespace qlws
