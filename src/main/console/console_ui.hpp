// The Ui of the headless edition: log lines on stdout (coloured on a
// terminal, plain otherwise), dialogs as prompts on the terminal, and answers
// given on the command line handed over as the dialogs' answers.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "main/app/ui.hpp"
#include "main/console/line_input.hpp"

namespace qlws {

struct ConsoleOptions {
  bool colour = false;       // stdout is a terminal
  bool interactive = false;  // stdin is a terminal: questions are asked
};

class ConsoleUi final : public Ui {
 public:
  ConsoleUi(std::ostream& out, std::shared_ptr<LineInput> input, ConsoleOptions options,
            const std::atomic<bool>* stop_requested = nullptr);

  // Runs while a prompt waits for its answer, so the queues keep draining.
  void set_waiting_tick(std::function<void()> tick) { waiting_tick_ = std::move(tick); }

  // Answers given with a command; the next dialog of that kind takes them.
  void give_text_answer(std::string text) {
    answers_.emplace_back(std::in_place_type<TextAnswer>, std::move(text));
  }
  void give_button(int id) { answers_.emplace_back(std::in_place_type<ButtonAnswer>, id); }
  void clear_answers() { answers_.clear(); }

  void print(std::string_view text);  // a plain line of the console itself
  void print_failure(std::string_view text);  // the console refuses the command
  void flush();

  // While a command sent with ctl runs: what the console prints goes to
  // `sink` instead of stdout; log lines go to both, except the serving
  // threads' traffic, which only the log gets; no question is asked on this
  // terminal (as without one, --yes answers them); a login takes `password`.
  void begin_capture(std::function<void(std::string_view)> sink, std::optional<std::string> password);
  void end_capture();

  // Questions can be asked: stdin is a terminal, and no ctl command runs.
  bool interactive() const { return options_.interactive && !capture_; }
  // Hands the terminal to the operator's editor for `file` until it ends; the
  // reading thread keeps off the terminal meanwhile.
  [[nodiscard]] Status run_editor(const std::filesystem::path& file);

  bool listening() const { return listening_; }
  const std::string& cloud_status() const { return cloud_status_; }
  const std::string& login_button() const { return login_button_; }

  // Ui
  int show_task_dialog(const TaskDialog& dialog) override;
  std::optional<std::string> ask_text(std::string_view title, std::string_view prompt,
                                      std::string_view initial) override;
  std::optional<LoginInput> ask_login(std::string_view username) override;
  void show_view(ViewMode) override {}
  // The console shows a view only when asked ("lists", "sites"), from the
  // App's view models.
  void set_rows(ViewMode, const std::vector<RowCells>&) override {}
  void set_cell(ViewMode, std::size_t, std::size_t, std::string_view) override {}
  void set_service_state(bool listening) override { listening_ = listening; }
  void set_cloud_status(std::string_view text, Rgb) override { cloud_status_ = text; }
  void set_login_button(std::string_view text) override { login_button_ = text; }
  void copy_to_clipboard(std::string_view text) override;
  bool try_copy_to_clipboard(std::string_view text) override;
  std::string bind_error_text(std::uint16_t port, const std::string& error) override;
  std::string list_start_hint() override;
  void shell_open(std::string_view target) override;
  void open_in_editor(const std::filesystem::path& file) override;
  void open_in_explorer(const std::filesystem::path& folder) override;
  void bring_to_front() override {}
  std::string hint_line() override;
  void tick_done() override { flush(); }
  void wake_for_traffic() override;
  void log_inserted(const LogRun& run) override;
  void log_trimmed(std::size_t, std::size_t) override {}

 private:
  struct TextAnswer {
    std::string text;
  };
  struct ButtonAnswer {
    int id;
  };
  using Answer = std::variant<TextAnswer, ButtonAnswer>;

  template <class T>
  std::optional<T> take_answer();
  int choose_button(const TaskDialog& dialog);
  // A line typed at the terminal, the queues drained meanwhile; nothing when
  // there is no terminal, input ended or the program is stopping. Without
  // `needs_terminal` the next line of a piped input counts as well.
  std::optional<std::string> read_answer(std::string_view prompt, bool needs_terminal = true);
  std::optional<LoginInput> login_from_request(std::string_view username);
  void append_coloured(const LogRun& run);
  void write_pending();

  // Log output larger than this is written before the tick ends.
  static constexpr std::size_t kOutputPiece = 64 * 1024;

  std::ostream& out_;
  std::shared_ptr<LineInput> input_;
  ConsoleOptions options_;
  const std::atomic<bool>* stop_requested_;
  std::function<void()> waiting_tick_;
  std::deque<Answer> answers_;
  std::string pending_;
  bool listening_ = false;
  std::string cloud_status_;
  std::string login_button_;
  struct Capture {
    std::function<void(std::string_view)> sink;
    std::optional<std::string> password;
    std::string pending;
  };
  std::optional<Capture> capture_;
};

}  // namespace qlws
