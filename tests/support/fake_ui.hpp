// A Ui for tests: records everything the app core shows and answers its
// dialogs from a script. A question that the script did not expect fails the
// test and is answered with a cancel.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "main/app/ui.hpp"

namespace qlws::test {

struct LoggedLine {
  std::string text;  // without the time stamp and the line break
  Rgb colour;
  bool operator==(const LoggedLine&) const = default;
};

struct TextPrompt {
  std::string title, prompt, initial;
};

class FakeUi : public Ui {
 public:
  struct Button {
    int id;
  };
  struct Text {
    std::optional<std::string> answer;  // nothing: cancelled
  };
  struct Login {
    std::optional<LoginInput> answer;
  };
  using Answer = std::variant<Button, Text, Login>;

  // Script
  std::deque<Answer> answers;
  // Runs inside every dialog before it is answered (e.g. App::tick()).
  std::function<void()> during_dialog;
  std::string hint = "拖入提示";
  // A terminal's log (true) or a window's, gone at the exit (false).
  bool log_outlives = true;

  // Records
  std::vector<TaskDialog> dialogs;
  std::vector<TextPrompt> text_prompts;
  std::vector<std::string> login_prompts;
  std::vector<LogRun> runs;
  std::vector<RowCells> list_rows, site_rows;
  std::vector<std::tuple<char, std::size_t, std::size_t, std::string>> cells;  // 'l'/'s', row, column, text
  std::vector<bool> service_states;
  std::vector<std::pair<std::string, Rgb>> cloud_statuses;
  std::vector<std::string> login_buttons;
  std::vector<std::string> clipboard, opened, edited, explored;
  std::vector<ViewMode> views;
  int brought_to_front = 0;
  int shown = 0, hidden_to_tray = 0, exits = 0;
  bool hidden = false;  // the window is in the notification area
  std::vector<std::pair<std::string, std::string>> balloons;  // title, text
  std::vector<bool> autostart_boxes;
  // The statistics window: the reports it was opened on and updated with,
  // and whether it is open (a test closes it by setting this false).
  std::vector<StatsReport> stats_opened, stats_updates;
  bool stats_window_open = false;

  // Every complete log line so far.
  std::vector<LoggedLine> lines() const;
  std::vector<std::string> line_texts() const;
  // Dialog contents in order.
  std::vector<std::string> dialog_texts() const;

  int show_task_dialog(const TaskDialog& dialog) override;
  std::optional<std::string> ask_text(std::string_view title, std::string_view prompt,
                                      std::string_view initial) override;
  std::optional<LoginInput> ask_login(std::string_view username) override;
  void show_view(ViewMode mode) override { views.push_back(mode); }
  void set_rows(ViewMode view, const std::vector<RowCells>& rows) override {
    (view == ViewMode::Lists ? list_rows : site_rows) = rows;
  }
  void set_cell(ViewMode view, std::size_t row, std::size_t column, std::string_view text) override;
  void set_service_state(bool listening) override { service_states.push_back(listening); }
  void set_cloud_status(std::string_view text, Rgb colour) override {
    cloud_statuses.emplace_back(std::string(text), colour);
  }
  void set_login_button(std::string_view text) override { login_buttons.emplace_back(text); }
  void copy_to_clipboard(std::string_view text) override { clipboard.emplace_back(text); }
  void shell_open(std::string_view target) override { opened.emplace_back(target); }
  void open_in_editor(const std::filesystem::path& file) override;
  void open_in_explorer(const std::filesystem::path& folder) override;
  void bring_to_front() override { ++brought_to_front; }
  std::string hint_line() override { return hint; }
  void show_main_window() override {
    ++shown;
    hidden = false;
  }
  void hide_to_tray() override {
    ++hidden_to_tray;
    hidden = true;
  }
  bool window_hidden() const override { return hidden; }
  void show_tray_balloon(std::string_view title, std::string_view text) override {
    balloons.emplace_back(std::string(title), std::string(text));
  }
  void set_autostart_box(bool checked) override { autostart_boxes.push_back(checked); }
  void show_stats(const StatsReport& report) override {
    stats_opened.push_back(report);
    stats_window_open = true;
  }
  void update_stats(const StatsReport& report) override { stats_updates.push_back(report); }
  bool stats_open() const override { return stats_window_open; }
  void program_exiting() override { ++exits; }
  bool log_outlives_exit() const override { return log_outlives; }
  void log_inserted(const LogRun& run) override { runs.push_back(run); }
  void log_trimmed(std::size_t, std::size_t) override {}

 private:
  template <class T>
  std::optional<T> next_answer(const std::string& what);
};

}  // namespace qlws::test
