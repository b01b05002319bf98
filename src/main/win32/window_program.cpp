#include "main/win32/window_program.hpp"

#include "common/product.hpp"
#include "main/update/update_info.hpp"
#include "main/win32/log_panel.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_helpers.hpp"
#include "platform/autostart.hpp"

namespace qlws::win {

std::wstring window_title() {
  return wide(std::string(kProductTitle) + " " + display_version(kProgramVersion));
}

// app_ is declared last, so the ui_ it is given is built before it and outlives it.
WindowProgram::WindowProgram(AppPaths paths, StartupConfig loaded, AppOptions options)
    : app_(ui_, std::move(paths), std::move(loaded), std::move(options)) {}

// After an explicit shut_down() this runs the same steps a second time; it also cleans up after a
// failed start().
WindowProgram::~WindowProgram() { shut_down(); }

Status WindowProgram::start() {
  if (auto frame = window_.create_frame(narrow(window_title())); !frame) return frame;
  if (auto controls = window_.create_controls(app_.list_port(), app_.autostart_enabled()); !controls) {
    return controls;
  }
  UpdateWindow(window_.handle());
  window_.log_panel().fill(app_.log().runs());
  window_.bind(app_);
  app_.write_startup_lines();
  app_.start_services_unattended();
  app_.refresh_views();
  bring_to_front(window_.handle());
  center_text_vertically(window_.control(kPortBox));
  // Only now what may wait on the network, and then on the operator.
  app_.start_address_discovery(true);
  app_.start_update_check();
  return {};
}

void WindowProgram::shut_down() {
  window_.unbind();
  app_.stop_all_services(false);
  window_.destroy();
}

int run_message_loop() {
  MSG message{};
  for (;;) {
    // Despite its type the result has three cases: 0 for WM_QUIT, -1 for an error, otherwise a
    // message.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    handle_message(message);
  }
}

void handle_message(MSG& message) {
  HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  // A message the dialog handling took must not be dispatched again.
  if (root && IsDialogMessageW(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

AppOptions window_program_options() {
  AppOptions options;
  options.autostart = AutostartPort{[] { return autostart_enabled(); }, [](bool on) { return set_autostart(on); }};
  // The model keeps what the panel can show again, no more: nothing reads
  // older lines back.
  options.log_entries = LogPanel::kMaxLines;
  return options;
}

}  // namespace qlws::win
