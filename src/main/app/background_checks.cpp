// The checks that may wait on the network or on a person, run once the
// services are up: public address discovery, again and again in the
// background, and the update check at start-up. Their workers get copies of
// what they need; what they found is applied here, on the tick.
#include "common/paths.hpp"
#include "main/address/ask_server_address.hpp"
#include "main/app/app.hpp"
#include "settings/app_config.hpp"

namespace qlws {

void App::start_address_discovery(bool can_ask) {
  if (address_watch_) return;
  address_.can_ask = can_ask;
  address_watch_.emplace(options_.discover_address,
                         AddressWatch::Intervals{options_.address_retry_interval, options_.address_recheck_interval},
                         options_.steady_now);
  address_watch_->start();
}

void App::start_update_check() {
  if (update_check_ || !options_.check_update_at_start) return;
  update_check_.emplace(options_.check_update_at_start);
}

void App::poll_background_checks() {
  if (state_.exiting) return;
  if (address_watch_) {
    if (auto run = address_watch_->poll()) apply_discovery(*run);
  }
  // One question at a time: what would ask waits while another is open.
  if (question_open_) return;
  if (update_check_) {
    if (auto result = update_check_->take()) {
      update_check_.reset();
      apply_update_check(*result);
    }
  }
  if (address_.question_due && !question_open_ && !state_.exiting) ask_for_address();
}

void App::apply_discovery(const DiscoveryRun& run) {
  if (run.address) {
    use_discovered_address(*run.address);
    return;
  }
  // An address found earlier stays in use; a later failure says nothing (a
  // retry fails every few minutes while the network is down).
  if (address_.source == AddressSource::Discovered || address_.failure_told) return;
  // Before the start-up lines (only a test starts discovery that early) the
  // failure is told at the next run.
  if (!startup_lines_written_) return;
  address_.failure_told = true;
  if (address_.source == AddressSource::Stored || address_.source == AddressSource::Typed) {
    write_typed_address_lines();
  } else if (address_.can_ask) {
    address_.question_due = true;
  } else {
    warn_without_address();
  }
}

void App::use_discovered_address(const std::string& address) {
  const std::string before = state_.host_address;
  const bool first = address_.source != AddressSource::Discovered;
  state_.host_address = address;
  address_.source = AddressSource::Discovered;
  address_.question_due = false;  // nobody needs to be asked any more
  // Before the start-up lines the address only waits for them.
  if (!startup_lines_written_) return;
  if (first) {
    log_.append(LogLevel::Progress, "本机地址（外网）：" + address);
  } else if (address != before) {
    log_.append(LogLevel::Warning,
                "本机公网地址已由 " + before + " 变为 " + address + "，此前复制的地址请换成新地址");
  }
  if (address != before) refresh_views();
}

void App::ask_for_address() {
  address_.question_due = false;
  question_open_ = true;
  // Ticks go on inside the dialog: the services serve, and discovery may
  // find the address meanwhile.
  const auto typed = ask_server_address(dialogs_, state_.config, state_.paths.program_dir);
  question_open_ = false;
  if (state_.exiting) return;
  if (address_.source == AddressSource::Discovered) {
    if (typed) log_.append(LogLevel::Progress, "已保存服务器 IP：" + *typed + "（当前使用获取到的公网 IP " +
                                                    state_.host_address + "）");
    return;
  }
  if (!typed) {
    warn_without_address();
    return;
  }
  state_.host_address = *typed;
  address_.source = AddressSource::Typed;
  write_typed_address_lines();
  refresh_views();
}

void App::write_typed_address_lines() {
  log_.append(LogLevel::Progress, "未能获取公网 IP，当前使用手填服务器地址：" + state_.host_address);
  log_.append(LogLevel::Progress, "请确认填写的是当前服务器可访问的 IP，并检查端口及防火墙。");
}

void App::warn_without_address() {
  log_.append(LogLevel::Warning,
              "未能获取公网 IP，也没有可用的服务器 IP：服务照常运行，显示和复制的地址暂用 " +
                  state_.host_address + "，获取到公网 IP 后自动换上（每隔几分钟重试）。也可在 " +
                  path_to_utf8(state_.paths.program_dir / kConfigFileName) +
                  " 中把 server_ip 设为本服务器的 IPv4 地址后重新启动。");
}

void App::apply_update_check(const UpdateCheckResult& result) {
  if (const auto* failure = std::get_if<UpdateCheckFailed>(&result)) {
    // Nobody need be there: the program serves on, and says so where the
    // operator will look.
    log_.append(LogLevel::Warning, failure->message);
    if (ui_.window_hidden()) ui_.show_tray_balloon("检查更新", failure->message);
    return;
  }
  if (const auto* current = std::get_if<UpToDate>(&result)) {
    log_.append(LogLevel::Info, "已是最新版本（" + display_version(current->version) + "）");
    return;
  }
  const UpdateInfo& info = std::get<UpdateAvailable>(result).info;
  log_.append(LogLevel::Progress, "发现新版本 " + display_version(info.version));
  if (!options_.offer_update) return;
  // The offer stays open as long as nobody answers; the ticks inside it keep
  // the queues drained, and the services serve on.
  question_open_ = true;
  options_.offer_update(dialogs_, info);
  question_open_ = false;
}

}  // namespace qlws
