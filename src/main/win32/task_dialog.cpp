// Task dialogs through TaskDialogIndirect. The dialog's window registers itself
// as the owner of any dialog opened while it is open (a tick may show one).
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "main/win32/dialogs.hpp"
#include "main/win32/modal.hpp"
#include "main/win32/wide.hpp"

namespace qlws::win {

namespace {

PCWSTR icon_of(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Warning: return TD_WARNING_ICON;
    case DialogIcon::Error: return TD_ERROR_ICON;
    case DialogIcon::Information: break;
  }
  return TD_INFORMATION_ICON;
}

// S_OK lets a clicked button close the dialog. Push and pop must stay paired, so that the window
// is registered for just as long as it exists.
HRESULT CALLBACK on_task_dialog_event(HWND window, UINT event, WPARAM, LPARAM, LONG_PTR) noexcept {
  try {
    if (event == TDN_CREATED) ModalScope::push(window);
    if (event == TDN_DESTROYED) ModalScope::pop(window);
  } catch (...) {
    // Nothing may unwind through the system's code.
  }
  return S_OK;
}

}  // namespace

int show_task_dialog(HWND owner, const TaskDialog& dialog) {
  // The config below holds plain pointers, so these converted strings must live until
  // TaskDialogIndirect returns.
  const std::wstring title = wide(dialog.title);
  const std::wstring instruction = wide(dialog.instruction);
  const std::wstring content = wide(dialog.content);
  std::vector<std::wstring> texts;
  // Each entry in buttons points into a string in texts. Without the reserve, growth would move
  // the strings, and a short one can keep its characters inside the object itself, so the pointers
  // taken earlier would dangle.
  texts.reserve(dialog.buttons.size());
  std::vector<TASKDIALOG_BUTTON> buttons;
  for (const DialogButton& button : dialog.buttons) {
    texts.push_back(wide(button.text));
    buttons.push_back({button.id, texts.back().c_str()});
  }

  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW | TDF_SIZE_TO_CONTENT;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = icon_of(dialog.icon);
  // A null pointer leaves the element out of the dialog when there is no text for it.
  config.pszMainInstruction = instruction.empty() ? nullptr : instruction.c_str();
  config.pszContent = content.empty() ? nullptr : content.c_str();
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  config.nDefaultButton = dialog.default_button;
  config.pfCallback = on_task_dialog_event;

  int pressed = kDialogCancelId;
  // A dialog that could not be shown counts as cancelled, so callers need no separate error path.
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return kDialogCancelId;
  return pressed;
}

int Win32Dialogs::show_task_dialog(const TaskDialog& dialog) {
  // The win:: is needed: inside the member function the plain name finds the member and hides the
  // free function. The owner is looked up at each call, since another dialog may have opened
  // meanwhile.
  return win::show_task_dialog(dialog.owned ? modal_owner() : nullptr, dialog);
}

std::optional<std::string> Win32Dialogs::ask_text(std::string_view title, std::string_view prompt,
                                                  std::string_view initial) {
  return win::ask_text(modal_owner(), title, prompt, initial);
}

}  // namespace qlws::win
