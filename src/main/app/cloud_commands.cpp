// The cloud commands of the list view: copying a cloud address, downloading a
// cloud list and deleting one. Each takes what it acts on by value, because a
// tick may rebuild the row cache while its dialog is open.
#include "cloud/client/cloud_settings.hpp"
#include "cloud/client/cloud_urls.hpp"
#include "cloud/sync/cloud_workers.hpp"
#include "cloud/sync/start_worker.hpp"
#include "main/app/app.hpp"
#include "main/app/copy_report.hpp"
#include "main/app/dialogs.hpp"

namespace qlws {

Outcome App::copy_cloud_address(std::string rel_name) {
  if (!logged_in()) return failed_with_notice(dialogs_, "请先登录云端后再复制云端地址。");
  // The store's map, not the rows: a worker may have added the entry since
  // the last refresh.
  if (const auto entry = cloud_records_->entry(rel_name)) {
    const std::string address = cloud_list_url(state_.config.cloud_base, entry->access_suffix);
    copy_and_report(ui_, log_, "云端地址", address);
    return Outcome::done();
  }
  Outcome not_yet = failed_with_notice(dialogs_, "该文件尚未同步到云端。\n登录后会自动同步，也可稍候再试。");
  // Checks the login again: the notice ran ticks.
  if (start_sync_one(rel_name).started_job()) return std::move(not_yet).with_job();
  return not_yet;
}

Outcome App::copy_cloud_address(RemoteListItem item) {
  const std::string address = cloud_list_url(state_.config.cloud_base, item.access_suffix);
  copy_and_report(ui_, log_, "云端地址", address);
  return Outcome::done();
}

Outcome App::download_cloud_list_command(RemoteListItem item) {
  if (state_.exiting) return Outcome::failed("程序正在退出");
  if (!logged_in()) return failed_with_notice(dialogs_, "请先登录云端。");
  set_cloud_status(CloudStatus::Busy);
  return report_worker_start(start_worker("cloud-download", download_cloud_list, cloud_settings_of(state_.config),
                                   cloud_records_, state_.paths.list_dir, item.id, item.name,
                                   item.access_suffix, cloud_reporter()));
}

Outcome App::delete_cloud_list_command(RemoteListItem item) {
  const std::string question = "确定删除云端列表“" + item.name +
                               "”吗？\n\n仅删除云端副列表（直链立即失效），\n不会影响本机其他文件。\n\n删除后无法恢复。";
  if (!confirm(dialogs_, question)) return Outcome::declined();
  set_cloud_status(CloudStatus::Busy);
  return report_worker_start(start_worker("cloud-delete", delete_cloud_list, cloud_settings_of(state_.config),
                                   cloud_records_, item.id, item.name,
                                   cloud_reporter()));
}

}  // namespace qlws
