// The commands on sites: create one, set its port, enable or disable it,
// delete it, open its folder and copy its address. Each saves the settings
// and starts or stops the site's server as the change requires.
#include <algorithm>

#include "common/paths.hpp"
#include "common/text/whitespace.hpp"
#include "main/app/app.hpp"
#include "main/app/copy_report.hpp"
#include "main/app/dialogs.hpp"
#include "main/sites/port_rules.hpp"
#include "main/sites/site_registry.hpp"

namespace qlws {

namespace {

bool has_site_row(const AppState& state, const std::string& name) {
  return std::ranges::find(state.site_rows, name) != state.site_rows.end();
}

std::string site_text(const std::string& name) { return "站点「" + name + "」"; }

}  // namespace

void App::new_site() {
  auto typed = dialogs_.ask_text("新建站点", "请输入站点名称：", "");
  if (!typed) return;
  auto created = create_site(state_.config, state_.paths.web_dir, *typed, options_.is_port_free);
  if (!created) {
    notice(dialogs_, created.error());
    return;
  }
  if (save_settings()) {
    log_.append(LogLevel::Info,
                "已创建站点「" + created->name + "」（端口 " + std::to_string(created->port) + "）");
  }
  if (state_.list_slot) (void)start_site(created->name, created->port);  // failures are logged there
  refresh_site_view();
}

void App::set_site_port_command(std::string name) {
  if (!has_site_row(state_, name)) return;
  const SiteConfig* before = find_site(state_.config, name);
  const std::string current = before ? std::to_string(before->port) : std::string();
  auto typed = dialogs_.ask_text("设置端口", "请输入端口号（9588–9999）：", current);
  if (!typed) return;
  const auto port = parse_port_text(trim_white_space(*typed));
  if (!port) {
    notice(dialogs_, "端口格式不正确");
    return;
  }
  // The dialog let the queues drain: the records are looked up again here.
  if (auto set = set_site_port(state_.config, name, *port, options_.is_port_free); !set) {
    notice(dialogs_, set.error());
    return;
  }
  if (!save_settings()) return;  // the new port stays in memory, nothing restarts
  log_.append(LogLevel::Info, site_text(name) + "端口已设为 " + std::to_string(*port));
  if (state_.site_servers.contains(name)) {
    stop_site(name);
    if (state_.list_slot) (void)start_site(name, *port);
  }
  refresh_site_view();
}

void App::toggle_site(std::string name) {
  if (!has_site_row(state_, name)) return;
  const SiteConfig* site = find_site(state_.config, name);
  const bool enable = site ? !site->enabled : false;
  if (auto set = set_site_enabled(state_.config, name, enable); !set) {
    notice(dialogs_, set.error());
    return;
  }
  (void)save_settings();
  if (!enable) {
    log_.append(LogLevel::Info, site_text(name) + "已停用");
    stop_site(name);
  } else {
    log_.append(LogLevel::Info, site_text(name) + "已启用");
    if (state_.list_slot) (void)start_site(name, find_site(state_.config, name)->port);
  }
  refresh_site_view();
}

void App::delete_site_command(std::string name) {
  if (!has_site_row(state_, name)) return;
  if (!confirm(dialogs_, "确定删除站点「" + name + "」吗？\n\n将删除站点目录及配置，删除后无法恢复。")) return;
  stop_site(name);
  if (auto deleted = delete_site(state_.config, state_.paths.web_dir, name); !deleted) {
    log_.append(LogLevel::Warning, "删除站点失败：" + deleted.error());
    return;
  }
  (void)save_settings();
  log_.append(LogLevel::Info, "已删除站点「" + name + "」");
  refresh_site_view();
}

void App::open_site_folder(std::string name) {
  if (!has_site_row(state_, name)) return;
  const std::filesystem::path folder = state_.paths.web_dir / path_from_utf8(name);
  ui_.open_in_explorer(folder);
  log_.append(LogLevel::Progress, "已打开站点目录：" + path_to_utf8(folder));
}

void App::copy_site_address(std::string name) {
  if (!has_site_row(state_, name)) return;
  const SiteConfig* site = find_site(state_.config, name);
  const std::string address =
      "http://" + state_.host_address + ":" + std::to_string(site ? site->port : 0);
  copy_and_report(ui_, log_, "站点地址", address);
}

}  // namespace qlws
