// The commands of the traffic statistics: the statistics window opened on a
// list file, a site or the list service, and kept in step on the tick.
#include "common/paths.hpp"
#include "list_files/list_names.hpp"
#include "main/app/app.hpp"
#include "main/app/commands/missing_rows.hpp"
#include "main/traffic/access_log/access_log_files.hpp"

namespace qlws {

std::string App::access_log_line() const {
  const std::uint16_t days = state_.config.access_log_days;
  if (days == 0) return "访问日志：未开启（config.json 中 access_log_days 为 0）";
  return "访问日志：" + path_to_utf8(access_log_folder(state_.paths.program_dir)) + "（每天一个文件，保留 " +
         std::to_string(days) + " 天）";
}

Result<StatsSubject> App::list_file_stats_subject(const std::string& rel_name) const {
  if (!list_view_.find_local(rel_name)) return fail(no_local_row(rel_name).line());
  const auto key = list_visit_key(rel_name);
  // A name the list service cannot serve is never requested.
  if (!key) return fail("列表服务无法提供 " + rel_name + "（文件名不合法），没有访问统计");
  return StatsSubject::of_list_file(*key);
}

Result<StatsSubject> App::site_stats_subject(const std::string& name) const {
  if (!site_view_.find(name)) return fail(no_site_row(name).line());
  return StatsSubject::of_service(ServiceId::site_named(name));
}

Outcome App::show_list_file_stats(std::string rel_name) {
  auto subject = list_file_stats_subject(rel_name);
  if (!subject) return Outcome::failed(subject.error());
  return show_stats(std::move(*subject));
}

Outcome App::show_site_stats(std::string name) {
  auto subject = site_stats_subject(name);
  if (!subject) return Outcome::failed(subject.error());
  return show_stats(std::move(*subject));
}

Outcome App::show_list_service_stats() { return show_stats(StatsSubject::of_service(ServiceId::list())); }

Outcome App::show_stats(StatsSubject subject) {
  ui_.show_stats(traffic_report(subject));
  stats_shown_ = std::move(subject);
  return Outcome::done();
}

void App::follow_stats_window() {
  if (!stats_shown_) return;
  if (!ui_.stats_open()) {
    stats_shown_.reset();
    return;
  }
  ui_.update_stats(traffic_report(*stats_shown_));
}

}  // namespace qlws
