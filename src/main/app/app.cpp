#include "main/app/app.hpp"

#include <thread>
#include <utility>

#include "cloud/client/cloud_settings.hpp"
#include "common/background_work.hpp"
#include "common/paths.hpp"
#include "main/address/public_address.hpp"
#include "main/session/login_state.hpp"

namespace qlws {

App::App(Ui& ui, AppPaths paths, AppConfig config, AppOptions options)
    : ui_(ui), options_(std::move(options)), state_{.paths = std::move(paths)} {
  // The cloud records are the store's from now on; the working copy's saves
  // leave them to it.
  cloud_records_ = std::make_shared<CloudRecordStore>(
      state_.paths.program_dir, CloudRecords{std::move(config.cloud_map), std::move(config.remote_cache)},
      config.list_token);
  config.cloud_map.clear();
  config.remote_cache.clear();
  state_.config = std::move(config);
  traffic_.emplace(TrafficRecords::Options{
      state_.paths.program_dir, state_.config.access_log_days,
      [sender = log_sender()](LogLevel level, std::string line) {
        sender.send(ServiceLogLine{std::move(line), level, LogSource::Program});
      },
      options_.unix_now});
  if (!options_.discover_address) {
    // The worker gets its own copy of the services.
    options_.discover_address = [services = state_.config.address_services](HttpCancel& cancel) {
      const std::vector<std::string_view> views(services.begin(), services.end());
      return discover_public_address(views, kAddressRequestLimit, &cancel);
    };
  }
  // Until discovery answers: the address the operator gave last time.
  if (auto stored = validate_typed_server_address(state_.config.server_ip)) {
    state_.host_address = *stored;
    address_.source = AddressSource::Stored;
  } else {
    state_.host_address = std::string(kProvisionalHostAddress);
  }
  log_.set_view(&ui_);
  // Warnings of saves on any thread (the token could not be protected) reach
  // the operator through the log.
  set_secret_warning_handler([sender = log_sender()](const std::string& warning) {
    sender.send(ServiceLogLine{warning, LogLevel::Warning, LogSource::Program});
  });
}

App::App(Ui& ui, AppPaths paths, StartupConfig loaded, AppOptions options)
    : App(ui, std::move(paths), std::move(loaded.config), std::move(options)) {
  config_warning_ = std::move(loaded.warning);
  refused_addresses_ = std::move(loaded.refused_addresses);
}

App::~App() {
  // Their requests are cancelled now and end while the rest stops.
  update_check_.reset();
  address_watch_.reset();
  set_secret_warning_handler(nullptr);
  stop_all_services(false);
  finish_cloud_work();
  log_.set_view(nullptr);
}

void App::finish_cloud_work() {
  // A cloud worker cut off between its request and the write that records it
  // would leave the cloud and config.json apart (a list created twice at the
  // next sync, say). Those still running start no new request now, and the
  // one in flight ends within its time limit.
  (void)finish_background_work(kCloudCallLimit + std::chrono::seconds(5));
}

void App::settle_for_hand_over() {
  // What the queues hold first: stopping drops the stopped services' queue.
  tick();
  stop_all_services(false);
  finish_cloud_work();
  tick();
}

void App::write_startup_lines() {
  update_login_controls();
  log_.write_welcome();
  write_config_warning();
  for (const std::string& warning : options_.startup_warnings) log_.append(LogLevel::Warning, warning);
  log_.append(LogLevel::Progress, ui_.hint_line());
  switch (address_.source) {
    case AddressSource::Discovered:
      log_.append(LogLevel::Progress, "本机地址（外网）：" + state_.host_address);
      break;
    case AddressSource::Typed:
      write_typed_address_lines();
      break;
    case AddressSource::Stored:
      log_.append(LogLevel::Progress, "正在获取公网 IP，获取到之前暂用已保存的服务器 IP：" + state_.host_address);
      break;
    case AddressSource::Provisional:
      log_.append(LogLevel::Progress,
                  "正在获取公网 IP，获取到之前显示和复制的地址暂用 " + state_.host_address);
      break;
  }
  if (options_.autostart) {
    log_.append(LogLevel::Status, autostart_enabled()
                                      ? "开机自动运行&闪退崩溃自动启动：已开启"
                                      : "开机自动运行&闪退崩溃自动启动：未开启（可在右下角勾选开启）");
  }
  const AppConfig& config = state_.config;
  if (is_logged_in(config)) {
    log_.append(LogLevel::Status, config.cloud_username.empty()
                                      ? std::string("云端模式：已登录")
                                      : "云端模式：已登录（" + config.cloud_username + "）");
    (void)start_sync_all();  // the stored session resumes
  } else {
    log_.append(LogLevel::Status, "云端模式：未登录（登录成功后自动开启并同步）");
  }
  log_.append(LogLevel::Progress,
              "本地网页站点目录：" + path_to_utf8(state_.paths.web_dir) + "（每个子文件夹为一个站点）");
  log_.append(LogLevel::Progress, access_log_line());
  startup_lines_written_ = true;
}

std::string App::warn_save_failed(const std::string& error) {
  std::string line = "保存配置失败：" + error;
  log_.append(LogLevel::Warning, line);
  return line;
}

Status App::save_settings() {
  const Status saved = save_config(state_.config, state_.paths.program_dir);
  if (!saved) return fail(warn_save_failed(saved.error()));
  tell(visits_.saved());  // the working copy holds the counts too
  return {};
}

void App::save_visit_counts_if_due() {
  if (visits_.save_due()) save_unsaved_visit_counts();
}

void App::save_unsaved_visit_counts() {
  if (!visits_.unsaved()) return;
  visits_.saving();
  const Status saved = save_config(state_.config, state_.paths.program_dir);
  tell(saved ? visits_.saved() : visits_.save_failed(saved.error(), state_.exiting));
}

void App::tell(const std::optional<ToldLine>& line) {
  if (line) log_.append(line->level, line->text);
}

void App::save_traffic() {
  tell(traffic_->save(options_.steady_now()));
}

void App::write_config_warning() {
  if (config_warning_) log_.append(LogLevel::Warning, *config_warning_);
  config_warning_.reset();
  if (auto warning = traffic_->take_warning()) log_.append(LogLevel::Warning, *warning);
  for (const std::string& line : std::exchange(refused_addresses_, {})) log_.append(LogLevel::Warning, line);
}

void App::refresh_views() {
  refresh_list_view();
  refresh_site_view();
}

void App::tick() {
  // The serving threads' events never open a dialog, so they are taken in one
  // go (a busy server sends thousands per tick).
  std::size_t applied = 0;
  for (ServiceEvent& event : state_.service_events.drain()) {
    apply_service_event(event);
    // Let the serving threads have the processor now and then: a tick of a
    // busy server must not hold up the answers on a one-core machine.
    if (++applied % 256 == 0) std::this_thread::yield();
  }
  show_visit_counts();
  save_visit_counts_if_due();
  if (traffic_->save_due(options_.steady_now(), options_.visit_save_interval)) save_traffic();
  // Cloud events one at a time: a reaction that opens a dialog runs tick()
  // again from inside it, and the later events must still come in order.
  while (auto event = state_.cloud_events.try_receive()) apply_cloud_event(*event);
  retry_list_service_if_due();
  follow_stats_window();
  poll_background_checks();
  ui_.tick_done();
}

void App::show_lists() {
  state_.view_mode = ViewMode::Lists;
  ui_.show_view(ViewMode::Lists);
  refresh_list_view();
}

void App::show_sites() {
  state_.view_mode = ViewMode::Sites;
  ui_.show_view(ViewMode::Sites);
  refresh_site_view();
}

}  // namespace qlws
