// The Ui of the window program: what the App says to show goes into the main
// window's controls, its dialogs and its notification-area icon.
#pragma once

#include <functional>

#include "main/app/ui.hpp"
#include "main/win32/dialogs.hpp"
#include "main/win32/main_window.hpp"
#include "main/win32/stats_window.hpp"
#include "main/win32/window_helpers.hpp"

namespace qlws::win {

class Win32Ui final : public Ui {
 public:
  // What the window starts outside itself; the tests record it instead.
  struct Shell {
    std::function<void(std::string_view)> open = win::shell_open;
    std::function<void(const std::filesystem::path&)> edit = win::open_in_editor;
    std::function<void(const std::filesystem::path&)> explore = win::open_in_explorer;
  };

  explicit Win32Ui(MainWindow& window) : window_(window) {}
  Shell& shell() { return shell_; }

  int show_task_dialog(const TaskDialog& dialog) override { return dialogs_.show_task_dialog(dialog); }
  std::optional<std::string> ask_text(std::string_view title, std::string_view prompt,
                                      std::string_view initial) override {
    return dialogs_.ask_text(title, prompt, initial);
  }
  std::optional<LoginInput> ask_login(std::string_view username) override;

  void show_view(ViewMode mode) override;
  void set_rows(ViewMode view, const std::vector<RowCells>& rows) override;
  void set_cell(ViewMode view, std::size_t row, std::size_t column, std::string_view text) override;
  void set_service_state(bool listening) override;
  void set_cloud_status(std::string_view text, Rgb colour) override;
  void set_login_button(std::string_view text) override;

  void copy_to_clipboard(std::string_view text) override;
  void shell_open(std::string_view target) override;
  void open_in_editor(const std::filesystem::path& file) override;
  void open_in_explorer(const std::filesystem::path& folder) override;
  void bring_to_front() override;

  void show_main_window() override;
  void hide_to_tray() override;
  bool window_hidden() const override;
  void show_tray_balloon(std::string_view title, std::string_view text) override;
  void set_autostart_box(bool checked) override;
  void program_exiting() override;
  bool log_outlives_exit() const override { return false; }

  void show_stats(const StatsReport& report) override;
  void update_stats(const StatsReport& report) override { stats_.update(report); }
  bool stats_open() const override { return stats_.is_open(); }
  StatsWindow& stats_window() { return stats_; }

  std::string hint_line() override;
  void tick_done() override;
  void wake_for_traffic() override;
  void log_inserted(const LogRun& run) override;
  // The panel keeps fewer lines than the log model and trims on its own.
  void log_trimmed(std::size_t, std::size_t) override {}
  void log_pinned(std::size_t characters) override;

 private:
  MainWindow& window_;
  Win32Dialogs dialogs_;
  Shell shell_;
  StatsWindow stats_;
};

}  // namespace qlws::win
