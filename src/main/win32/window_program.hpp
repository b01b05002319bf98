// The window program from its main window on: start-up with the window
// (building it, the controls, the dispatcher, the first log lines, the
// services, the views, then the public address and the update check in the
// background), the message loop and the shutdown. The entry and the tests
// both run it.
#pragma once

#include <string>

#include "common/result.hpp"
#include "main/app/app.hpp"
#include "main/win32/main_window.hpp"
#include "main/win32/win32_ui.hpp"

namespace qlws::win {

// "Quorlo列表/网站服务器 V1.9": what a second start looks for.
std::wstring window_title();

class WindowProgram {
 public:
  WindowProgram(AppPaths paths, StartupConfig loaded, AppOptions options);
  ~WindowProgram();
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  // Nothing on the way waits for a person or the network: the services
  // serve when it returns. An error when the window could not be built.
  [[nodiscard]] Status start();
  // After the message loop: the dispatcher unbound, the services stopped,
  // the tray icon and the window gone.
  void shut_down();

  App& app() { return app_; }
  MainWindow& window() { return window_; }
  Win32Ui& ui() { return ui_; }

 private:
  MainWindow window_;
  Win32Ui ui_{window_};
  App app_;
};

// Runs the thread's messages until WM_QUIT; returns its exit code.
int run_message_loop();
// One message as the loop handles it: first offered to IsDialogMessageW of
// its top-level window (so Tab, Enter and Esc act as in a dialog), otherwise
// translated and dispatched.
void handle_message(MSG& message);

// The window program's AppOptions: the Run-key autostart, a log model as
// long as the log panel.
AppOptions window_program_options();

}  // namespace qlws::win
