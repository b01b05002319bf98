#include "main/console/console_ui.hpp"

#include <algorithm>
#include <utility>

#include "common/paths.hpp"
#include "common/text/whitespace.hpp"
#include "main/http/server_handle.hpp"
#include "platform/editor.hpp"
#include "platform/process.hpp"
#include "platform/secret_text.hpp"

namespace qlws {

namespace {

std::string ansi_colour(Rgb colour, bool underline) {
  std::string code = "\x1b[38;2;" + std::to_string(colour.r) + ";" + std::to_string(colour.g) + ";" +
                     std::to_string(colour.b) + "m";
  if (underline) code += "\x1b[4m";
  return code;
}

// CR LF → LF and a lone CR → LF, a stretch without CR at a time.
void append_without_carriage_returns(std::string& out, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', from)) {
    out.append(text, from, cr - from);
    // A CR LF keeps its LF (the next stretch starts with it); a lone CR becomes one.
    if (cr + 1 == text.size() || text[cr + 1] != '\n') out.push_back('\n');
    from = cr + 1;
  }
  out.append(text, from);
}

std::string without_carriage_returns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_without_carriage_returns(out, text);
  return out;
}

}  // namespace

ConsoleUi::ConsoleUi(std::ostream& out, std::shared_ptr<LineInput> input, ConsoleOptions options,
                     const std::atomic<bool>* stop_requested)
    : out_(out), input_(std::move(input)), options_(options), stop_requested_(stop_requested) {}

void ConsoleUi::print(std::string_view text) {
  std::string& to = capture_ ? capture_->pending : pending_;
  to += text;
  to += '\n';
}

void ConsoleUi::begin_capture(std::function<void(std::string_view)> sink, std::optional<std::string> password) {
  flush();
  capture_ = Capture{std::move(sink), std::move(password), {}};
}

void ConsoleUi::end_capture() {
  flush();
  capture_.reset();
}

void ConsoleUi::print_failure(std::string_view text) { print(text); }

void ConsoleUi::flush() {
  if (capture_ && !capture_->pending.empty()) {
    capture_->sink(capture_->pending);
    capture_->pending.clear();
  }
  write_pending();
}

void ConsoleUi::write_pending() {
  if (pending_.empty()) return;
  out_ << pending_;
  out_.flush();
  pending_.clear();
}

// The main loop waits for input with a time limit and ticks after it; a
// woken wait ends at once.
void ConsoleUi::wake_for_traffic() {
  if (input_) input_->wake();
}

void ConsoleUi::log_inserted(const LogRun& run) {
  if (run.source == LogSource::Program) {
    if (capture_) append_without_carriage_returns(capture_->pending, run.text);
  }
  if (!options_.colour) {
    append_without_carriage_returns(pending_, run.text);
  } else {
    append_coloured(run);
  }
  // A tick of a busy server writes tens of thousands of lines: they go out
  // in pieces instead of gathering until the tick ends.
  if (pending_.size() >= kOutputPiece) write_pending();
}

void ConsoleUi::append_coloured(const LogRun& run) {
  const std::string text = without_carriage_returns(run.text);
  // Colour each line separately so that a line break resets the terminal.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool has_break = end != std::string::npos;
    if (!has_break) end = text.size();
    if (end > start) {
      pending_ += ansi_colour(run.colour, run.underline);
      pending_.append(text, start, end - start);
      pending_ += "\x1b[0m";
    }
    if (has_break) pending_ += '\n';
    start = end + 1;
  }
}

template <class T>
std::optional<T> ConsoleUi::take_answer() {
  if (answers_.empty() || !std::holds_alternative<T>(answers_.front())) return std::nullopt;
  T answer = std::get<T>(answers_.front());
  answers_.pop_front();
  return answer;
}

std::optional<std::string> ConsoleUi::read_answer(std::string_view prompt, bool needs_terminal) {
  if (!input_ || capture_ || (needs_terminal && !options_.interactive)) return std::nullopt;
  pending_ += prompt;
  flush();
  for (;;) {
    if (stop_requested_ && stop_requested_->load()) return std::nullopt;
    if (auto line = input_->next(std::chrono::milliseconds(300))) return line;
    if (input_->at_end()) return std::nullopt;
    if (waiting_tick_) waiting_tick_();
  }
}

int ConsoleUi::choose_button(const TaskDialog& dialog) {
  std::string choices = "请选择";
  for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
    const auto& button = dialog.buttons[i];
    choices += "  " + std::to_string(i + 1) + ") " + button.text;
    if (button.id == dialog.default_button) choices += "（回车）";
  }
  choices += "：";
  for (;;) {
    auto line = read_answer(choices);
    if (!line) return kDialogCancelId;
    const std::string answer = trimmed(*line);
    if (answer.empty()) return dialog.default_button;
    for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
      if (answer == std::to_string(i + 1) || answer == dialog.buttons[i].text) return dialog.buttons[i].id;
    }
  }
}

int ConsoleUi::show_task_dialog(const TaskDialog& dialog) {
  std::string text = "【" + dialog.title + "】";
  if (!dialog.instruction.empty()) text += dialog.instruction + "\n";
  text += dialog.content;
  print(text);
  if (dialog.buttons.size() == 1) return dialog.buttons.front().id;
  if (auto given = take_answer<ButtonAnswer>()) return given->id;
  if (!interactive()) {
    print_failure("（没有终端可以回答，按取消处理；命令行上可用 --yes 确认）");
    return kDialogCancelId;
  }
  return choose_button(dialog);
}

std::optional<std::string> ConsoleUi::ask_text(std::string_view title, std::string_view prompt,
                                               std::string_view initial) {
  std::optional<std::string> typed;
  if (auto given = take_answer<TextAnswer>()) {
    typed = given->text;
  } else {
    // Like the window's field, pre-filled with `initial`: Enter takes it as it
    // stands, and a field cleared to blanks is a cancel.
    std::string question = "【" + std::string(title) + "】" + std::string(prompt);
    if (!initial.empty()) {
      question += "（回车沿用“" + std::string(initial) + "”，输入空格后回车取消）";
    }
    typed = read_answer(question + " ");
    if (typed && typed->empty()) typed = std::string(initial);
  }
  if (!typed) return std::nullopt;
  std::string answer = trimmed(*typed);
  if (answer.empty()) return std::nullopt;
  return answer;
}

// Without a terminal the login still works from a script: the user name is
// the one given with the command, else the stored one, else the next line,
// and the password is the line after. Nobody is there to correct an empty
// answer, so that cancels the login.
std::optional<LoginInput> ConsoleUi::ask_login(std::string_view username) {
  std::string given;
  bool has_given = false;
  if (auto answer = take_answer<TextAnswer>()) {
    given = std::move(answer->text);
    has_given = true;
  }
  if (capture_) return login_from_request(has_given ? given : std::string(username));
  for (;;) {
    std::string name = has_given ? given : std::string(username);
    if (!has_given && (options_.interactive || name.empty())) {
      auto typed = read_answer("官网账号" + (name.empty() ? std::string() : "（回车沿用 " + name + "）") + "：",
                               false);
      if (!typed) return std::nullopt;
      if (!trim_white_space(*typed).empty()) name = *typed;
    }
    has_given = false;
    set_terminal_echo(false);
    auto password = read_answer("密码：", false);
    set_terminal_echo(true);
    print("");  // the line break that the hidden Enter did not show
    if (!password) return std::nullopt;
    LoginInput input{trimmed(name), *password};
    if (!input.username.empty() && !input.password.empty()) return input;
    print("【云端登录】请输入用户名和密码");
    if (!options_.interactive) return std::nullopt;
  }
}

// A login sent with ctl: the user name from the command or the stored one,
// the password that ctl read at its own prompt.
std::optional<LoginInput> ConsoleUi::login_from_request(std::string_view username) {
  std::optional<std::string> password = std::exchange(capture_->password, std::nullopt);
  LoginInput input{trimmed(username), password.value_or("")};
  if (input.username.empty()) {
    print_failure("没有保存过云端账号，请在命令中给出用户名：login <用户名>");
    return std::nullopt;
  }
  if (input.password.empty()) {
    print_failure("没有收到密码，未登录。");
    return std::nullopt;
  }
  return input;
}

void ConsoleUi::copy_to_clipboard(std::string_view text) {
  if (!try_copy_to_clipboard(text)) print(std::string(text));
}

// The terminal copies through OSC 52 (xterm, tmux, kitty, iTerm2, Windows
// Terminal and others). Output that goes to a file or the journal has nobody
// to copy for. The Windows console host ignores the sequence, so the Windows
// build never claims a copy.
bool ConsoleUi::try_copy_to_clipboard(std::string_view text) {
#ifdef _WIN32
  (void)text;
  return false;
#else
  if (!options_.colour || capture_) return false;  // ctl's terminal is not this one
  pending_ += "\x1b]52;c;" + base64_encode(text) + "\x07";
  return true;
#endif
}

std::string ConsoleUi::bind_error_text(std::uint16_t port, const std::string& error) {
  if (error == kPortInUseText) return "端口 " + std::to_string(port) + " 已被其他程序占用";
  return error;
}

std::string ConsoleUi::list_start_hint() {
  if (options_.interactive || capture_) return "可用 start <端口> 换一个端口启动。";
  return "请在 config.json 中把 port 改为空闲的端口（9588–9999）后重新启动。";
}

void ConsoleUi::shell_open(std::string_view target) {
  print("请在浏览器中打开：" + std::string(target));
}

void ConsoleUi::open_in_editor(const std::filesystem::path& file) {
  print("文件位置：" + path_to_utf8(file));
}

void ConsoleUi::open_in_explorer(const std::filesystem::path& folder) {
  print("目录位置：" + path_to_utf8(folder));
}

Status ConsoleUi::run_editor(const std::filesystem::path& file) {
  flush();  // what was said so far stays above the editor's screen
  if (input_) input_->hold_reading();
  Status ran = run_terminal_editor(file);
  if (input_) input_->release_reading();
  return ran;
}

std::string ConsoleUi::hint_line() {
  // Under a service manager nobody types at this program: its commands come
  // through ctl (announced once the control socket is open).
  if (!options_.interactive) return "没有终端：命令请用 ctl 发送（--help 查看用法）。";
  return "输入 help 查看可用命令。";
}

}  // namespace qlws
