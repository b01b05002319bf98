// Starting and stopping the list service and the sites, the "启动" and "停止"
// buttons, and what the UI thread does with the serving threads' events.
#include <thread>
#include <vector>

#include "common/paths.hpp"
#include "main/app/app.hpp"
#include "main/app/dialogs.hpp"
#include "main/sites/port_rules.hpp"
#include "main/sites/site_name.hpp"
#include "main/sites/site_registry.hpp"
#include "platform/secret_store.hpp"

namespace qlws {

namespace {

// Folders whose own files no service serves, wherever a link in a served
// folder leads: the program's (config.json, the program itself) and the
// token key's.
std::vector<std::filesystem::path> private_dirs(const AppPaths& paths) {
  std::vector<std::filesystem::path> dirs{paths.program_dir};
  if (const auto key = secret_key_path(); !key.empty()) dirs.push_back(key.parent_path());
  return dirs;
}

}  // namespace

// The front end outlives the App, and the App stops every service before it
// goes: the serving threads may call into it.
ServiceSetup App::service_setup() {
  return ServiceSetup{state_.paths.list_dir, state_.paths.web_dir, private_dirs(state_.paths),
                      state_.service_events.sender(), [&ui = ui_] { ui.wake_for_traffic(); },
                      [this](const ServiceId& service, std::uint16_t port) { return traffic_->sink_for(service, port); }};
}

Outcome App::start_list_service() {
  services_.cancel_list_retry();
  auto started = start_list_and_sites();
  if (started.list_failure) {
    // A port out of range is the operator's to fix; a port that cannot be had is a warning.
    return failed_with_notice(dialogs_, *started.list_failure,
                              check_port_range(state_.config.port) ? DialogIcon::Warning : DialogIcon::Information);
  }
  if (!started.sites) return Outcome::failed(started.sites.error());
  return Outcome::done();
}

void App::start_services_unattended() {
  services_.cancel_list_retry();
  auto failure = start_list_and_sites().list_failure;
  if (!failure) return;
  // Nobody may be there to read a notice: the sites serve, the log says why
  // the list service does not, and the tick tries again.
  if (!check_port_range(state_.config.port)) {
    log_.append(LogLevel::Warning, *failure);
    return;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options_.list_retry_interval).count();
  log_.append(LogLevel::Warning, "HTTP 服务启动失败：" + ui_.bind_error_text(state_.config.port, last_list_error_) +
                                     "；每 " + std::to_string(seconds) + " 秒自动重试，也可修改端口后点击“启动”");
  services_.retry_list_at(options_.steady_now() + options_.list_retry_interval);
}

App::ServicesStarted App::start_list_and_sites() {
  const std::uint16_t port = state_.config.port;
  std::optional<std::string> failure;
  if (auto range = check_port_range(port); !range) {
    failure = range.error();
  } else if (const Status started = services_.start_list(port); !started) {
    set_service_state(false);
    last_list_error_ = started.error();
    failure = "HTTP 服务启动失败：" + ui_.bind_error_text(port, started.error()) + "\n\n" + ui_.list_start_hint();
  } else {
    set_service_state(true);
  }
  // The sites do not depend on the list service.
  const std::vector<SiteConfig> sites = state_.config.sites;
  Status sites_started;
  for (const auto& site : sites) {
    if (!site.enabled) continue;
    Status started = start_site(site.name, site.port);  // failures are logged there
    if (!started && sites_started) sites_started = std::move(started);
  }
  return {std::move(failure), std::move(sites_started)};
}

void App::retry_list_service_if_due() {
  const auto due = services_.list_retry_at();
  if (!due || state_.exiting) return;
  if (services_.list_running()) {
    services_.cancel_list_retry();
    return;
  }
  if (options_.steady_now() < *due) return;
  // One quick round of binding: the tick must not stall for the pauses the
  // operator's start allows.
  if (!services_.start_list(state_.config.port, BindPause{})) {
    services_.retry_list_at(options_.steady_now() + options_.list_retry_interval);
    return;
  }
  set_service_state(true);
}

Status App::start_site(const std::string& name, std::uint16_t port) {
  if (services_.site_running(name)) return {};
  // A name edited into config.json by hand must not make a site serve the
  // program directory ("..") or anything outside 网页目录.
  if (!validate_site_name(name)) {
    std::string text = "站点「" + name + "」启动失败：站点名不合法";
    log_.append(LogLevel::Warning, text);
    return fail(std::move(text));
  }
  if (const Status started = services_.start_site(name, port); !started) {
    std::string text = "站点「" + name + "」启动失败：" + ui_.bind_error_text(port, started.error());
    log_.append(LogLevel::Warning, text);
    return fail(std::move(text));
  }
  return {};
}

void App::stop_site(const std::string& name) { services_.stop_site(name); }

void App::restart_services(const RunningServices::Running& running) {
  if (running.list) start_list_service();  // the enabled sites too
  for (const std::string& name : running.sites) {
    if (const SiteConfig* site = find_site(state_.config, name)) {
      (void)start_site(name, site->port);  // failures are logged there
    }
  }
}

StatusSummary App::status_summary() const {
  return {services_.list_running(), state_.config.port,     state_.host_address, address_.source,
          state_.config.sites.size(), services_.running_site_count()};
}

void App::stop_all_services(bool write_log) {
  const bool list_was_running = services_.stop_all();
  // Log lines and visits of the stopped services still queued are dropped;
  // those counted go to config.json now.
  state_.service_events.clear();
  save_unsaved_visit_counts();
  save_traffic();
  set_service_state(false);
  if (write_log && list_was_running) log_.append(LogLevel::Info, "HTTP 服务已停止");
}

Outcome App::on_start_button(std::string_view port_text) {
  auto port = parse_port_text(port_text);
  if (!port) return failed_with_notice(dialogs_, "端口格式不正确，请输入 9588 到 9999 之间的数字");
  if (auto range = check_port_range(*port); !range) return failed_with_notice(dialogs_, range.error());
  state_.config.port = *port;
  // The new port stays in memory, nothing restarts.
  if (const Status saved = save_settings(); !saved) return Outcome::failed(saved.error());
  log_.append(LogLevel::Progress, "端口已修改为 " + std::to_string(*port) + "，正在启动服务…");
  stop_all_services(true);
  Outcome started = start_list_service();
  refresh_site_view();
  return started;
}

Outcome App::on_stop_button() {
  stop_all_services(true);
  refresh_site_view();
  return Outcome::done();
}

void App::apply_service_event(ServiceEvent& event) {
  if (auto* started = std::get_if<ServiceStarted>(&event)) {
    apply_started(*started);
  } else if (auto* stopped = std::get_if<ServiceStopped>(&event)) {
    apply_stopped(*stopped);
  } else if (auto* line = std::get_if<ServiceLogLine>(&event)) {
    log_.append(line->level, line->text, line->source);
  } else if (auto* visit = std::get_if<ServiceVisit>(&event)) {
    apply_visit(visit->service, visit->path);
  } else if (auto* traffic = std::get_if<ServiceTraffic>(&event)) {
    const ServiceId& service = traffic->batch->service();
    std::size_t applied = 0;
    // Let the serving threads have the processor now and then: a tick of a
    // busy server must not hold up the answers on a one-core machine.
    const auto pause_now_and_then = [&applied] {
      if (++applied % 256 == 0) std::this_thread::yield();
    };
    traffic->batch->take(
        [&](LogLevel level, std::string_view text) {
          log_.append(level, text, LogSource::Traffic);
          pause_now_and_then();
        },
        [&](std::string_view path, std::uint64_t count) {
          apply_visit(service, path, count);
          pause_now_and_then();
        });
  }
}

void App::apply_started(const ServiceStarted& event) {
  // A service stopped before its Started event was applied (a site disabled
  // at once, say) is not running: no line may say it started.
  if (!services_.runs_now(event.service, event.serial)) return;
  std::string line = event.service.label();
  line = "[" + line + "] HTTP 已启动 http://" + state_.host_address + ":" + std::to_string(event.port);
  if (event.service.is_list()) line += "（列表服务）";
  log_.append(LogLevel::Info, line);
}

void App::apply_stopped(const ServiceStopped& event) {
  if (event.service.is_list()) {
    if (services_.list_running()) return;
    set_service_state(false);
    log_.append(LogLevel::Info, "HTTP 服务已停止");
    return;
  }
  // A site restarted on another port runs under a new serial: the stop of its
  // old server must not take the new one down.
  if (!services_.runs_now(event.service, event.serial)) return;
  stop_site(event.service.site);
}

}  // namespace qlws
