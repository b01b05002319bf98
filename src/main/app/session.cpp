// The cloud session on the UI thread: the login button, applying a login
// result, logging out, and ending a session whose token the service rejected.
#include "cloud/client/cloud_actions.hpp"
#include "cloud/client/cloud_settings.hpp"
#include "cloud/sync/cloud_workers.hpp"
#include "cloud/sync/start_worker.hpp"
#include "common/text/whitespace.hpp"
#include "main/app/app.hpp"
#include "main/app/dialogs.hpp"

namespace qlws {

namespace {

constexpr int kSyncButton = 100;
constexpr int kLogoutButton = 101;

TaskDialog account_dialog() {
  TaskDialog dialog;
  dialog.title = "云端账号";
  dialog.instruction = "当前已登录云端";
  dialog.content = "请选择要进行的操作。";
  dialog.icon = DialogIcon::Information;
  dialog.buttons = {{kSyncButton, "同步列表"}, {kLogoutButton, "退出登录"}, {kDialogCancelId, "取消"}};
  dialog.default_button = kSyncButton;
  return dialog;
}

}  // namespace

Outcome App::on_login_button() {
  if (logged_in()) {
    const int choice = dialogs_.show_task_dialog(account_dialog());
    if (choice == kSyncButton) return start_sync_all();
    if (choice == kLogoutButton) return logout();
    return Outcome::declined();
  }
  auto input = dialogs_.ask_login(state_.config.cloud_username);
  if (!input) return Outcome::declined();
  set_cloud_status(CloudStatus::Busy);
  log_.append(LogLevel::Progress, "正在登录云端…");
  // The worker needs the service's address alone; the password lives only in
  // its copy, for the one request.
  CloudSettings settings;
  settings.api_base = state_.config.api_base;
  return report_worker_start(start_worker("cloud-login", login_worker, std::move(settings), input->username, input->password,
                                          state_.cloud_events.sender()));
}

void App::apply_login(const LoginSucceeded& event) {
  AppConfig& config = state_.config;
  config.list_token = event.token;
  config.cloud_username = event.username;
  config.cloud_base = event.cloud_base;
  config.token_expire_at = event.expire_at;
  config.cloud_mode = true;
  if (trim_white_space(config.api_base).empty()) config.api_base = default_api_base();
  cloud_.begin_new();  // what workers of the previous session report no longer acts
  cloud_records_->set_session_token(event.token);
  (void)save_settings();
  ui_.set_login_button("已登录");
  ui_.bring_to_front();
  log_.append(LogLevel::Info, "登录成功（" + event.username + "），开始同步本地列表到云端…");
  (void)start_sync_all();
}

void App::apply_login_failure(const std::string& message) {
  set_cloud_status(CloudStatus::Idle);
  ui_.set_login_button("登录");
  log_.append(LogLevel::Warning, "云端登录失败：" + message);
  notice(dialogs_, "云端登录失败：\n" + message, DialogIcon::Warning);
  if (!state_.exiting) ui_.bring_to_front();
}

void App::end_session() {
  cloud_.begin_new();  // what workers of the ended session report no longer acts
  state_.config.clear_cloud_login();
  cloud_records_->set_session_token({});
  const Status saved = save_settings();
  // The cache goes with the session: otherwise the next login, perhaps to
  // another account, would show these lists until its sync ends. It goes
  // from memory in any case; a file that just refused a save is warned of once.
  if (const Status cleared = cloud_records_->clear_cache(); !cleared && saved) warn_save_failed(cleared.error());
  cloud_.forget_quota();
  update_login_controls();
}

Outcome App::logout() {
  if (!state_.config.list_token.empty()) {
    (void)list_logout(cloud_settings_of(state_.config));  // whatever the service says
  }
  end_session();
  refresh_list_view();
  log_.append(LogLevel::Info, "已退出云端登录");
  return Outcome::done();
}

void App::expire_session() {
  end_session();
  log_.append(LogLevel::Warning, "云端令牌失效，请重新登录");
}

}  // namespace qlws
