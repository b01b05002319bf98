// The dialogs of the window program: task dialogs (notices, confirmations and
// the choices of the commands), the text input dialog and the cloud login
// dialog. Each is modal to modal_owner() unless told to have no owner.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "main/app/ui.hpp"

namespace qlws::win {

// The pressed button's id; kDialogCancelId when the dialog could not be shown.
int show_task_dialog(HWND owner, const TaskDialog& dialog);

// The text trimmed of white space; nothing for cancel, the close box, an
// empty answer, or a dialog that could not be made.
std::optional<std::string> ask_text(HWND owner, std::string_view title, std::string_view prompt,
                                    std::string_view initial);

// The login dialog, pre-filled with `username`.
std::optional<LoginInput> ask_login(HWND owner, std::string_view username);

// The dialogs as a DialogPort: owned by modal_owner() (or by none, for a
// TaskDialog that says so). Usable before the main window exists.
class Win32Dialogs final : public DialogPort {
 public:
  int show_task_dialog(const TaskDialog& dialog) override;
  std::optional<std::string> ask_text(std::string_view title, std::string_view prompt,
                                      std::string_view initial) override;
};

}  // namespace qlws::win
