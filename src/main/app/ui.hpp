// The Ui port: everything the app core asks of a front end. The core never
// draws; the window, the console and the tests' fake each implement this.
//
// Dialogs are modal but do not block the program: a front end keeps calling
// App::tick() while one is open, so a command must not hold references into
// the app state across a Ui call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/app/views/view_columns.hpp"
#include "main/log/activity_log.hpp"
#include "main/traffic/stats/stats_report.hpp"

namespace qlws {

enum class DialogIcon { Information, Warning, Error };

struct DialogButton {
  int id = 0;
  std::string text;
};

// Pressed when a dialog is closed with Esc or its close box.
inline constexpr int kDialogCancelId = 2;

struct TaskDialog {
  std::string title;
  std::string instruction;  // empty: none
  std::string content;
  DialogIcon icon = DialogIcon::Information;
  std::vector<DialogButton> buttons;
  int default_button = 1;
  bool owned = true;  // modal to the main window (false before it exists)
};

struct LoginInput {
  std::string username;  // trimmed
  std::string password;  // as typed
};

// The dialogs alone. Start-up asks some questions before the main window
// exists (a second instance's notice, the server address, an update offer);
// they need this much of a front end and no more.
class DialogPort {
 public:
  virtual ~DialogPort() = default;
  // Returns the id of the pressed button; kDialogCancelId for Esc or the close box.
  virtual int show_task_dialog(const TaskDialog& dialog) = 0;
  // The text input dialog: the answer trimmed of white space; an empty answer
  // counts as a cancel and gives nothing.
  virtual std::optional<std::string> ask_text(std::string_view title, std::string_view prompt,
                                              std::string_view initial) = 0;
};

class Ui : public DialogPort, public LogView {
 public:
  // The cloud login dialog, pre-filled with a user name.
  virtual std::optional<LoginInput> ask_login(std::string_view username) = 0;

  // Views.
  virtual void show_view(ViewMode mode) = 0;
  // Every row of a view, its cells in the order of the view's columns
  // (view_columns.hpp), and one cell of a row shown.
  virtual void set_rows(ViewMode view, const std::vector<RowCells>& rows) = 0;
  virtual void set_cell(ViewMode view, std::size_t row, std::size_t column, std::string_view text) = 0;
  virtual void set_service_state(bool listening) = 0;
  virtual void set_cloud_status(std::string_view text, Rgb colour) = 0;
  virtual void set_login_button(std::string_view text) = 0;

  // The shell.
  virtual void copy_to_clipboard(std::string_view text) = 0;
  virtual void shell_open(std::string_view target) = 0;
  virtual void open_in_editor(const std::filesystem::path& file) = 0;
  virtual void open_in_explorer(const std::filesystem::path& folder) = 0;
  virtual void bring_to_front() = 0;

  // The main window: shown again from the notification area (restored and
  // shown; the App then refreshes the view and brings it to the front), and
  // hidden to the notification area with its balloon. A front end without a
  // window ignores both.
  virtual void show_main_window() {}
  virtual void hide_to_tray() {}
  // Whether the main window is hidden in the notification area now, and a
  // balloon from its icon there: what happened while nobody looked.
  virtual bool window_hidden() const { return false; }
  virtual void show_tray_balloon(std::string_view /*title*/, std::string_view /*text*/) {}
  // Puts the autostart check box back after a failed change.
  virtual void set_autostart_box(bool /*checked*/) {}
  // The exit sequence has begun and the services are stopped: hide the tray
  // icon and end the message loop. Called once per run.
  virtual void program_exiting() {}
  // Whether the operator can still read the log once the program has ended:
  // a terminal or a journal keeps it, a window's log panel goes with it.
  virtual bool log_outlives_exit() const { return true; }

  // The statistics window: opened on `report` (or switched to it when it is
  // open), given a fresh report on every tick while it stays open, and
  // whether it is open now. A front end without one ignores them.
  virtual void show_stats(const StatsReport& /*report*/) {}
  virtual void update_stats(const StatsReport& /*report*/) {}
  virtual bool stats_open() const { return false; }

  // The start-up line that speaks of the front end itself.
  virtual std::string hint_line() = 0;

  // Called once at the end of every tick (a console flushes its output here).
  virtual void tick_done() {}

  // A busy service has filled its traffic batch: run a tick soon rather than
  // at the next timer, so that what waits for the UI thread stays small.
  // Called on a serving thread.
  virtual void wake_for_traffic() {}

  // Copies `text` when this front end can and says whether it did, so that
  // no "已复制" line claims a copy that did not happen. The window always can.
  virtual bool try_copy_to_clipboard(std::string_view text) {
    copy_to_clipboard(text);
    return true;
  }
  // Words that name the front end's own controls: how a bind error reads to
  // the operator, and what to do when the list service did not start. The
  // defaults are the window's (its settings and its "启动" button).
  virtual std::string bind_error_text(std::uint16_t /*port*/, const std::string& error) { return error; }
  virtual std::string list_start_hint() { return "请修改监听端口后点击“启动”。"; }
};

}  // namespace qlws
