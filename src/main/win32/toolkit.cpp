#include "main/win32/toolkit.hpp"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <string>

#include "main/win32/fonts.hpp"
#include "main/win32/main_window.hpp"
#include "main/win32/window_helpers.hpp"

namespace qlws::win {

Status init_toolkit() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  if (!InitCommonControlsEx(&controls)) return fail("无法初始化通用控件");
  if (!LoadLibraryW(L"Msftedit.dll")) return last_error("无法加载 Msftedit.dll");
  if (auto registered = MainWindow::register_class(); !registered) return registered;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) return fail("无法初始化 COM (os error " + std::to_string(static_cast<long>(com)) + ")");
  return create_fonts();
}

}  // namespace qlws::win
