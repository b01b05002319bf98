// The cloud commands of the list view: copying a cloud address, downloading a
// cloud list and deleting one. Each takes what it acts on by value, because a
// tick may rebuild the row cache while its dialog is open.
#include "cloud/client/cloud_settings.hpp"
#include "cloud/client/cloud_urls.hpp"
#include "cloud/sync/cloud_map_store.hpp"
#include "cloud/sync/cloud_workers.hpp"
#include "cloud/sync/start_worker.hpp"
#include "main/app/app.hpp"
#include "main/app/copy_report.hpp"
#include "main/app/dialogs.hpp"

namespace qlws {

void App::copy_cloud_address(std::string rel_name) {
  if (!logged_in()) {
    notice(dialogs_, "请先登录云端后再复制云端地址。");
    return;
  }
  // The file's map is the authority: a worker may have added the entry since
  // the last refresh.
  const CloudMap map = read_cloud_map(state_.paths.program_dir);
  if (auto it = map.find(rel_name); it != map.end()) {
    const std::string address = cloud_list_url(state_.config.cloud_base, it->second.access_suffix);
    copy_and_report(ui_, log_, "云端地址", address);
    return;
  }
  notice(dialogs_, "该文件尚未同步到云端。\n登录后会自动同步，也可稍候再试。");
  start_sync_one(rel_name);  // checks the login again: the notice ran ticks
}

void App::copy_cloud_address(RemoteListItem item) {
  const std::string address = cloud_list_url(state_.config.cloud_base, item.access_suffix);
  copy_and_report(ui_, log_, "云端地址", address);
}

void App::download_cloud_list(RemoteListItem item) {
  if (state_.exiting) return;
  if (!logged_in()) {
    notice(dialogs_, "请先登录云端。");
    return;
  }
  set_cloud_status(CloudStatus::Busy);
  report_worker_start(start_worker(&qlws::download_cloud_list, cloud_settings_of(state_.config),
                                   state_.paths.program_dir, state_.paths.list_dir, item.id, item.name,
                                   item.access_suffix, cloud_reporter()));
}

void App::delete_cloud_list(RemoteListItem item) {
  const std::string question = "确定删除云端列表“" + item.name +
                               "”吗？\n\n仅删除云端副列表（直链立即失效），\n不会影响本机其他文件。\n\n删除后无法恢复。";
  if (!confirm(dialogs_, question)) return;
  set_cloud_status(CloudStatus::Busy);
  report_worker_start(start_worker(&qlws::delete_cloud_list, cloud_settings_of(state_.config),
                                   state_.paths.program_dir, item.id, item.name,
                                   cloud_reporter()));
}

}  // namespace qlws
