// download_cloud_list: a cloud list written into the list directory.
#include <system_error>

#include "cloud/client/cloud_actions.hpp"
#include "cloud/content/fingerprint.hpp"
#include "cloud/content/list_text_rules.hpp"
#include "cloud/sync/cloud_workers.hpp"
#include "cloud/sync/download_names.hpp"
#include "cloud/sync/remote_cache.hpp"
#include "common/time/utc8.hpp"
#include "list_files/list_names.hpp"
#include "platform/os_error.hpp"

namespace qlws {

namespace {

// The relative name written, or the failure.
Result<std::string> download(const CloudSettings& settings, CloudRecordStore& records,
                             const std::filesystem::path& list_dir, std::uint64_t id,
                             const std::string& name, const std::string& access_suffix) {
  auto content = list_get_content(settings, id);
  if (!content) return fail(std::move(content.error()));
  if (content->size() > kListByteLimit) return fail("云端内容超过 10KB，无法落盘");

  const std::string wanted = download_rel_name(name);
  auto resolved = resolve_new_list_path(list_dir, wanted);
  if (!resolved) return fail(std::move(resolved.error()));
  std::error_code ec;
  std::filesystem::create_directories(resolved->parent_path(), ec);
  if (ec) return fail("创建目录失败：" + os_error_text(ec));

  auto written = write_free_list_file(list_dir, wanted, *content);
  if (!written) return fail(std::move(written.error()));
  records.put_entry(*written, CloudEntry{id, access_suffix, content_fingerprint(*content), unix_now_seconds()},
                    *resolve_list_path(list_dir, *written));
  return std::move(*written);
}

}  // namespace

void download_cloud_list(const CloudSettings& settings, const SharedCloudRecords& records,
                         const std::filesystem::path& list_dir, std::uint64_t id, const std::string& name,
                         const std::string& access_suffix, const CloudReporter& events) {
  auto written = download(settings, *records, list_dir, id, name, access_suffix);
  Downloaded outcome{name, !written, written ? std::move(*written) : std::move(written.error()), std::nullopt};
  // The remote cache is not refreshed: the download changed nothing in the cloud.
  outcome.quota = fetch_quota(settings);
  events.send(std::move(outcome));
}

}  // namespace qlws
