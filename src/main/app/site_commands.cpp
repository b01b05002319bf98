// The commands on sites: create one, set its port, enable or disable it,
// delete it, open its folder and copy its address. Each saves the settings
// and starts or stops the site's server as the change requires.
#include <algorithm>

#include "common/paths.hpp"
#include "common/text/whitespace.hpp"
#include "main/app/app.hpp"
#include "main/app/commands/missing_rows.hpp"
#include "main/app/copy_report.hpp"
#include "main/app/dialogs.hpp"
#include "main/sites/port_rules.hpp"
#include "main/sites/site_registry.hpp"

namespace qlws {

namespace {

std::string site_text(const std::string& name) { return "站点「" + name + "」"; }

// Done, or the first failure of a step that did not hold the command up.
Outcome first_failure(std::initializer_list<Status> steps) {
  // The order of the list decides which error is told: when saving and starting both failed,
  // callers that pass {saved, started} report the save error. A Status left at its default stands
  // for a step that was not needed and passes as a success.
  for (const Status& step : steps) {
    if (!step) return Outcome::failed(step.error());
  }
  return Outcome::done();
}

}  // namespace

Outcome App::new_site() {
  auto typed = dialogs_.ask_text("新建站点", "请输入站点名称：", "");
  if (!typed) return Outcome::declined();
  auto created = create_site(state_.config, state_.paths.web_dir, *typed, options_.is_port_free);
  if (!created) return failed_with_notice(dialogs_, created.error());
  const Status saved = save_settings();
  if (saved) {
    log_.append(LogLevel::Info,
                "已创建站点「" + created->name + "」（端口 " + std::to_string(created->port) + "）");
  }
  Status started;
  if (services_.list_running()) started = start_site(created->name, created->port);  // failures are logged there
  refresh_site_view();
  return first_failure({saved, started});
}

Outcome App::set_site_port_command(std::string name) {
  if (!site_view_.find(name)) return no_site_row(name);
  const SiteConfig* before = find_site(state_.config, name);
  const std::string current = before ? std::to_string(before->port) : std::string();
  auto typed = dialogs_.ask_text("设置端口", "请输入端口号（9588–9999）：", current);
  if (!typed) return Outcome::declined();
  const auto port = parse_port_text(trim_white_space(*typed));
  if (!port) return failed_with_notice(dialogs_, "端口格式不正确");
  // The dialog let the queues drain: the records are looked up again here.
  if (auto set = set_site_port(state_.config, name, *port, options_.is_port_free); !set) {
    return failed_with_notice(dialogs_, set.error());
  }
  // The new port stays in memory, nothing restarts.
  if (const Status saved = save_settings(); !saved) return Outcome::failed(saved.error());
  log_.append(LogLevel::Info, site_text(name) + "端口已设为 " + std::to_string(*port));
  Status started;
  if (services_.site_running(name)) {
    stop_site(name);
    if (services_.list_running()) started = start_site(name, *port);
  }
  refresh_site_view();
  return first_failure({started});
}

Outcome App::toggle_site(std::string name) {
  if (!site_view_.find(name)) return no_site_row(name);
  const SiteConfig* site = find_site(state_.config, name);
  const bool enable = site ? !site->enabled : false;
  if (auto set = set_site_enabled(state_.config, name, enable); !set) {
    return failed_with_notice(dialogs_, set.error());
  }
  const Status saved = save_settings();
  Status started;
  if (!enable) {
    log_.append(LogLevel::Info, site_text(name) + "已停用");
    stop_site(name);
  } else {
    log_.append(LogLevel::Info, site_text(name) + "已启用");
    if (services_.list_running()) started = start_site(name, find_site(state_.config, name)->port);
  }
  refresh_site_view();
  return first_failure({saved, started});
}

Outcome App::delete_site_command(std::string name) {
  if (!site_view_.find(name)) return no_site_row(name);
  if (!confirm(dialogs_, "确定删除站点「" + name + "」吗？\n\n将删除站点目录及配置，删除后无法恢复。")) {
    return Outcome::declined();
  }
  stop_site(name);
  if (auto deleted = delete_site(state_.config, state_.paths.web_dir, name); !deleted) {
    std::string line = "删除站点失败：" + deleted.error();
    log_.append(LogLevel::Warning, line);
    return Outcome::failed(std::move(line));
  }
  traffic_->forget_site(name);
  const Status saved = save_settings();
  log_.append(LogLevel::Info, "已删除站点「" + name + "」");
  refresh_site_view();
  return first_failure({saved});
}

Outcome App::open_site_folder(std::string name) {
  if (!site_view_.find(name)) return no_site_row(name);
  const std::filesystem::path folder = state_.paths.web_dir / path_from_utf8(name);
  ui_.open_in_explorer(folder);
  log_.append(LogLevel::Progress, "已打开站点目录：" + path_to_utf8(folder));
  return Outcome::done();
}

Outcome App::copy_site_address(std::string name) {
  if (!site_view_.find(name)) return no_site_row(name);
  const SiteConfig* site = find_site(state_.config, name);
  const std::string address =
      "http://" + state_.host_address + ":" + std::to_string(site ? site->port : 0);
  copy_and_report(ui_, log_, "站点地址", address);
  return Outcome::done();
}

}  // namespace qlws
