#include "main/win32/window_helpers.hpp"

#include <windows.h>
#include <shellapi.h>
#include <uxtheme.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "main/win32/wide.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/create_process.hpp"

namespace qlws::win {

Status last_error(std::string_view what) {
  return fail(std::string(what) + "：" + os_error_text(static_cast<int>(GetLastError())));
}

Status register_window_class(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = background;
  window_class.lpszClassName = name;
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return last_error("无法注册窗口类");
  }
  return {};
}

std::string window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  // GetWindowTextW counts the terminator in its size, hence the extra unit: a text of 3 gets a
  // buffer of 4. The announced length can be more than the real one, so the string is cut to what
  // was copied.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return narrow(text);
}

void bring_to_front(HWND window) {
  if (!window) return;
  ShowWindow(window, SW_RESTORE);
  HWND foreground = GetForegroundWindow();
  const DWORD foreground_thread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  const DWORD own_thread = GetCurrentThreadId();
  if (foreground_thread != 0 && foreground_thread != own_thread) {
    // Windows restricts which threads may take the foreground; sharing the input state of the
    // thread that has it lets the call through. The attachment is undone at once, as both threads
    // would otherwise go on sharing focus and key state.
    AttachThreadInput(own_thread, foreground_thread, TRUE);
    SetForegroundWindow(window);
    AttachThreadInput(own_thread, foreground_thread, FALSE);
  } else {
    SetForegroundWindow(window);
  }
  constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW;
  // Topmost first lifts the window over all ordinary ones; the second call drops the topmost state
  // but leaves it in front of them.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
}

void center_over(HWND window, HWND owner) {
  RECT own{};
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  RECT area{};
  if (owner) {
    GetWindowRect(owner, &area);
  } else {
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is filled in; the whole primary screen is the fallback
    // then.
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
      area = info.rcWork;
    } else {
      area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
  }
  // An owner from 100 to 900 and a window 300 wide give (100 + 900 - 300) / 2 = 350, which leaves
  // 250 on either side.
  SetWindowPos(window, nullptr, (area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

void center_text_vertically(HWND box) {
  SetWindowTheme(box, L"", L"");
  HDC dc = GetDC(box);
  if (!dc) return;
  // A fresh DC holds the default font, so the box's own is selected for measuring. The old one
  // goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  const BOOL measured = GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  const int text_height = measured ? metrics.tmHeight : 0;
  if (text_height <= 0) return;
  RECT client{};
  GetClientRect(box, &client);
  const int box_height = client.bottom - client.top;
  // In a box 30 high, text 16 high starts at 7 and ends at 23. Text taller than the box starts at
  // 0 and is cut at the box's height.
  const int top = std::max(0, (box_height - text_height) / 2);
  RECT format{4, top, client.right - 2, std::min(box_height, top + text_height)};
  // Drawing is held while the rectangle changes. Turning it on again does not repaint by itself,
  // so the box is invalidated afterwards.
  SendMessageW(box, WM_SETREDRAW, FALSE, 0);
  SendMessageW(box, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
  SendMessageW(box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(box, nullptr, TRUE);
}

void repaint_label(HWND label) {
  HWND parent = GetParent(label);
  InvalidateRect(label, nullptr, TRUE);
  if (!parent) return;
  RECT area{};
  GetWindowRect(label, &area);
  // The rectangle is converted as two points, from screen to the parent's client coordinates,
  // which InvalidateRect expects.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
  InvalidateRect(parent, &area, TRUE);
}

void copy_to_clipboard(HWND owner, std::string_view text) {
  const std::wstring units = wide(text);
  if (units.empty()) return;
  // CF_UNICODETEXT has to end in a null, so the terminator is copied too: 3 units take 8 bytes.
  const std::size_t bytes = (units.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return;
  if (void* target = GlobalLock(memory)) {
    std::memcpy(target, units.c_str(), bytes);
    GlobalUnlock(memory);
  }
  if (!OpenClipboard(owner)) {
    GlobalFree(memory);
    return;
  }
  EmptyClipboard();
  // Once SetClipboardData succeeds the system owns the memory and it must not be freed; after a
  // failure it is still ours.
  if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  CloseClipboard();
}

void shell_open(std::string_view target) {
  ShellExecuteW(nullptr, L"open", wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::wstring quoted_command_line(const std::wstring& program, const std::wstring& argument) {
  // Inside quotes, a run of backslashes is literal unless a quote follows;
  // before the closing quote it is doubled. Paths hold no quotes.
  auto quote = [](const std::wstring& text) {
    std::wstring out = L"\"";
    out += text;
    std::size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == L'\\') ++trailing;
    out.append(trailing, L'\\');
    out += L'"';
    return out;
  };
  return quote(program) + L" " + quote(argument);
}

namespace {

std::wstring system_folder(bool windows_folder) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const UINT n = windows_folder ? GetWindowsDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()))
                                  : GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n == 0) return {};
    // On success n leaves out the terminator and is below the buffer size; otherwise it is the
    // size needed, and the loop tries again. An empty result means the call failed.
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

void start_detached(const std::wstring& program, const std::filesystem::path& argument) {
  if (program.empty()) return;
  std::wstring command = quoted_command_line(program, argument.wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (create_process(program.c_str(), command, FALSE, 0, nullptr, nullptr, startup, process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace

void open_in_editor(const std::filesystem::path& file) {
  const std::wstring folder = system_folder(false);
  if (!folder.empty()) start_detached(folder + L"\\notepad.exe", file);
}

void open_in_explorer(const std::filesystem::path& folder) {
  // Explorer lies in the Windows folder itself, notepad is taken from the system folder.
  const std::wstring windows = system_folder(true);
  if (!windows.empty()) start_detached(windows + L"\\explorer.exe", folder);
}

}  // namespace qlws::win
