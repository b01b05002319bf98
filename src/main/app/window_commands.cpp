// The commands that belong to the main window itself: showing it and hiding
// it to the notification area, the close choice and the exit, the rows that
// clicks and popup menus act on, and the autostart check box.
#include "main/app/app.hpp"
#include "main/app/dialogs.hpp"
#include "common/product.hpp"

namespace qlws {

namespace {

constexpr int kExitButton = 100;
constexpr int kToTrayButton = 101;

TaskDialog close_choice_dialog() {
  TaskDialog dialog;
  dialog.title = std::string(kProductTitle);
  dialog.instruction = "请选择关闭方式";
  dialog.content = "退出程序将停止服务并释放占用；最小化到托盘后服务继续运行。";
  dialog.icon = DialogIcon::Warning;
  dialog.buttons = {{kExitButton, "退出程序"}, {kToTrayButton, "最小化到托盘"}, {kDialogCancelId, "取消"}};
  dialog.default_button = kToTrayButton;
  return dialog;
}

}  // namespace

int App::ExitAwareDialogs::show_task_dialog(const TaskDialog& dialog) {
  if (app_.exiting()) return kDialogCancelId;
  const int pressed = app_.ui_.show_task_dialog(dialog);
  return app_.exiting() ? kDialogCancelId : pressed;
}

std::optional<std::string> App::ExitAwareDialogs::ask_text(std::string_view title, std::string_view prompt,
                                                           std::string_view initial) {
  if (app_.exiting()) return std::nullopt;
  auto typed = app_.ui_.ask_text(title, prompt, initial);
  if (app_.exiting()) return std::nullopt;
  return typed;
}

std::optional<LoginInput> App::ExitAwareDialogs::ask_login(std::string_view username) {
  if (app_.exiting()) return std::nullopt;
  auto input = app_.ui_.ask_login(username);
  if (app_.exiting()) return std::nullopt;
  return input;
}

void App::refresh_current_view() {
  if (state_.view_mode == ViewMode::Lists) {
    refresh_list_view();
  } else {
    refresh_site_view();
  }
}

void App::show_main_window() {
  ui_.show_main_window();
  refresh_current_view();
  ui_.bring_to_front();
}

void App::hide_to_tray() { ui_.hide_to_tray(); }

CloseChoice App::ask_close_mode() {
  switch (dialogs_.show_task_dialog(close_choice_dialog())) {
    case kExitButton: return CloseChoice::Exit;
    case kToTrayButton: return CloseChoice::ToTray;
    default: return CloseChoice::Cancel;
  }
}

bool App::on_close_requested() {
  if (state_.exiting) return true;
  switch (ask_close_mode()) {
    case CloseChoice::Exit: exit_program(ExitCause::Operator); break;
    case CloseChoice::ToTray: hide_to_tray(); break;
    case CloseChoice::Cancel: break;
  }
  return false;
}

bool App::exit_program(ExitCause cause) {
  if (state_.exiting) return false;
  state_.exiting = true;
  if (options_.keep_alive) options_.keep_alive->release();
  // What the services and workers reported before the exit still reaches the
  // log and the counters ("quit" right after "start" shows the started line).
  // Dialogs answer cancel from now on, and no worker starts.
  tick();
  stop_all_services(false);
  // Visits lost: the log says so, but a window's log goes with it. The
  // operator who chose "退出" is there to read a notice (which bypasses the
  // dialogs' cancel); a session that ends or a new copy taking over is not
  // held up by one.
  if (visits_.loss() && cause == ExitCause::Operator && !ui_.log_outlives_exit()) {
    notice(ui_, *visits_.loss(), DialogIcon::Warning);
  }
  ui_.program_exiting();
  return true;
}

std::optional<ListRow> App::list_row_at(std::size_t index) const {
  return list_view_.row_at(index);
}

std::optional<std::string> App::site_at(std::size_t index) const {
  return site_view_.site_at(index);
}

void App::on_list_double_click(ListRow row) {
  if (auto* local = std::get_if<LocalListRow>(&row)) (void)edit_list_file(std::move(local->rel_name));
}

void App::on_site_double_click(std::string name) { (void)open_site_folder(std::move(name)); }

Outcome App::run_command(CommandId id, const MenuTarget& target) {
  const CommandSpec* command = find_command(id);
  if (!command || !fits(command->target, target)) return Outcome::failed("该命令不适用于所选的行");
  return command->run(*this, target);
}

bool App::autostart_enabled() const { return options_.autostart && options_.autostart->enabled(); }

void App::on_autostart_box(bool checked) {
  if (!options_.autostart) return;
  if (auto set = options_.autostart->set(checked); !set) {
    notice(dialogs_, "设置开机自启失败：" + set.error());
    ui_.set_autostart_box(!checked);
    return;
  }
  state_.config.auto_start_with_windows = checked;
  (void)save_settings();
  log_.append(LogLevel::Info, checked ? "已开启开机自启&闪退保活" : "已关闭开机自启&闪退保活");
  if (options_.keep_alive) {
    if (auto followed = options_.keep_alive->follow(checked); !followed) {
      log_.append(LogLevel::Warning, "闪退保活未能启动：" + followed.error());
    }
  }
}

void App::open_maker_site() { ui_.shell_open(maker_site_base() + "/"); }

void App::open_log_link(std::size_t position) {
  if (auto target = log_.link_at(position)) ui_.shell_open(*target);
}

Outcome App::check_for_update() {
  if (options_.check_update && !state_.exiting) options_.check_update(dialogs_);
  return Outcome::done();
}

}  // namespace qlws
