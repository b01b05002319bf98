// The commands on list files: copy a file's local address, delete, edit,
// rename and duplicate a file, and import files dropped on the window. They
// keep the visit counters and the cloud map in step with the disk and hand
// the cloud side to the cloud workers.
#include <algorithm>

#include "common/paths.hpp"
#include "list_files/import_files.hpp"
#include "list_files/list_address.hpp"
#include "list_files/list_file_ops.hpp"
#include "list_files/list_names.hpp"
#include "main/app/app.hpp"
#include "main/app/commands/missing_rows.hpp"
#include "main/app/copy_report.hpp"
#include "main/app/dialogs.hpp"

namespace qlws {

namespace {

// A failure the log has told.
Outcome logged_failure(ActivityLog& log, std::string line) {
  log.append(LogLevel::Warning, line);
  return Outcome::failed(std::move(line));
}

// The part of a rel_name after its last separator.
std::string file_name_of(const std::string& rel_name) {
  const std::size_t slash = rel_name.find_last_of("/\\");
  return slash == std::string::npos ? rel_name : rel_name.substr(slash + 1);
}

std::string delete_question(const std::string& rel_name, bool with_cloud_copy) {
  if (with_cloud_copy) {
    return "确定删除“" + rel_name +
           "”吗？\n\n将同时删除：\n· 本地列表文件\n· 对应云端副列表（直链立即失效）\n\n删除后无法恢复。";
  }
  return "确定删除“" + rel_name + "”吗？\n删除后将无法恢复。";
}

}  // namespace

Outcome App::copy_local_address(std::string rel_name) {
  if (!list_view_.find_local(rel_name)) return no_local_row(rel_name);
  // An address the list service would answer with another file, or not at all.
  if (!is_servable_rel_name(rel_name) || !list_visit_key(rel_name)) {
    return logged_failure(log_, "列表服务无法提供 " + rel_name + "（文件名不合法），没有本地地址");
  }
  const std::string url = local_list_address(state_.host_address, state_.config.port, rel_name);
  copy_and_report(ui_, log_, "本地地址", url);
  return Outcome::done();
}

Outcome App::delete_list_file_command(std::string rel_name) {
  if (!list_view_.find_local(rel_name)) return no_local_row(rel_name);
  // The map as the cloud workers left it, not as the rows showed it.
  const bool with_cloud_copy = logged_in() && cloud_records_->entry(rel_name).has_value();
  if (!confirm(dialogs_, delete_question(rel_name, with_cloud_copy))) return Outcome::declined();
  if (auto deleted = delete_list_file(state_.paths.list_dir, rel_name); !deleted) {
    return logged_failure(log_, "删除 " + rel_name + " 失败：" + deleted.error());
  }
  Status saved;
  if (const auto key = list_visit_key(rel_name)) {
    state_.config.forget_visit(*key);
    traffic_->forget_file(*key);
    saved = save_settings();
  }
  log_.append(LogLevel::Info, "已删除本地 " + rel_name);
  // What the operator agreed to: the cloud copy goes only when the question said so.
  Outcome outcome = with_cloud_copy ? start_delete_cloud_copy(rel_name) : Outcome::done();
  refresh_list_view();
  if (!saved) return outcome.started_job() ? Outcome::failed(saved.error()).with_job() : Outcome::failed(saved.error());
  return outcome;
}

Outcome App::edit_list_file(std::string rel_name) {
  if (!list_view_.find_local(rel_name)) return no_local_row(rel_name);
  auto path = resolve_list_path(state_.paths.list_dir, rel_name);
  if (!path) return Outcome::failed(path.error());
  ui_.open_in_editor(*path);
  log_.append(LogLevel::Progress, "正在编辑 " + rel_name + "，保存后程序会自动刷新列表");
  return Outcome::done();
}

Outcome App::rename_list_file_command(std::string rel_name) {
  if (!list_view_.find_local(rel_name)) return no_local_row(rel_name);
  auto typed = dialogs_.ask_text("重命名", "请输入新文件名：", file_name_of(rel_name));
  if (!typed) return Outcome::declined();
  auto renamed = rename_list_file(state_.paths.list_dir, rel_name, *typed);
  if (!renamed) return logged_failure(log_, "重命名失败：" + renamed.error());
  const std::string& new_name = *renamed;
  // Cloud workers change the same map: it moves in their store. One warning
  // is enough when the file cannot be written.
  const Status moved = cloud_records_->move_entry(rel_name, new_name);
  if (!moved) warn_save_failed(moved.error());
  const bool saved = moved.has_value();
  Status saved_counts;
  if (const auto key = list_visit_key(rel_name)) {
    state_.config.rename_visit(*key, VisitKey(new_name));
    traffic_->rename_file(*key, VisitKey(new_name));
    if (saved) saved_counts = save_settings();
  }
  log_.append(LogLevel::Info, "已重命名 " + rel_name + " → " + new_name);
  refresh_list_view();
  if (!saved) return Outcome::failed("保存配置失败");
  if (!saved_counts) return Outcome::failed(saved_counts.error());
  return Outcome::done();
}

Outcome App::duplicate_list_file_command(std::string rel_name) {
  if (!list_view_.find_local(rel_name)) return no_local_row(rel_name);
  auto copy = duplicate_list_file(state_.paths.list_dir, rel_name);
  if (!copy) return logged_failure(log_, "复制失败：" + copy.error());
  log_.append(LogLevel::Info, "已复制到列表目录：" + *copy);
  refresh_list_view();
  if (logged_in()) return start_sync_one(*copy);
  return Outcome::done();
}

Outcome App::import_dropped(const std::vector<std::filesystem::path>& paths) {
  if (state_.view_mode == ViewMode::Sites) {
    // Sites are folders of 网页目录; a drop never makes one.
    log_.append(LogLevel::Progress, "请用「新建站点」或把文件夹放入网页目录后刷新");
    return Outcome::done();
  }
  const ImportResult result = import_files(state_.paths.list_dir, paths);
  Outcome outcome = Outcome::done();
  if (result.error) {
    outcome = logged_failure(log_, "导入失败：" + *result.error);
  } else if (result.copied > 0) {
    log_.append(LogLevel::Info, "已导入 " + std::to_string(result.copied) + " 个文件到列表目录");
    refresh_list_view();
  } else {
    outcome = logged_failure(log_, "没有可导入的文件");
  }
  if (!logged_in()) return outcome;
  Outcome sync = start_sync_all();  // also after a failed or empty import
  if (!outcome.succeeded() && sync.started_job()) return std::move(outcome).with_job();
  return outcome.succeeded() ? sync : outcome;
}

}  // namespace qlws
