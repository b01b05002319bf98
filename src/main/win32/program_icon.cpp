/*
 * Turns the program's built-in icon bytes into two Win32 icon handles by way of a file.
 * load_program_icons() rewrites the file, loads it once per size and reports through own whether
 * the handles must be destroyed. destroy_program_icons() goes by that flag and then clears the
 * struct, so a second call does nothing.
 */
#include "main/win32/program_icon.hpp"

#include <filesystem>
#include <fstream>
#include <vector>

#include "main/program_icon.hpp"

namespace qlws::win {

namespace {

std::wstring icon_file_path() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  const DWORD n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  // On success GetTempPathW returns the length without the terminator; for too small a buffer it
  // returns the size needed instead, and the buffer holds no usable path.
  if (n == 0 || n >= buffer.size()) return {};
  return std::wstring(buffer.data(), n) + L"Quorlo列表网站服务器-tray.ico";
}

bool write_icon_file(const std::wstring& path) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  const std::string_view bytes = program_icon_bytes();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

HICON load_at(const std::wstring& path, int metric_x, int metric_y) {
  return static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, GetSystemMetrics(metric_x),
                                       GetSystemMetrics(metric_y), LR_LOADFROMFILE));
}

}  // namespace

ProgramIcons load_program_icons() {
  ProgramIcons icons;
  const std::wstring path = icon_file_path();
  if (!path.empty()) {
    (void)write_icon_file(path);  // a failure shows as a failed load below
    icons.small_icon = load_at(path, SM_CXSMICON, SM_CYSMICON);
    icons.large_icon = load_at(path, SM_CXICON, SM_CYICON);
  }
  if (icons.small_icon && icons.large_icon) {
    icons.own = true;
    return icons;
  }
  // Both sizes or neither: a single loaded icon is given up, and the system's shared icon, which
  // must not be destroyed, fills both fields.
  if (icons.small_icon) DestroyIcon(icons.small_icon);
  if (icons.large_icon) DestroyIcon(icons.large_icon);
  HICON fallback = LoadIconW(nullptr, IDI_INFORMATION);
  return {fallback, fallback, false};
}

void destroy_program_icons(ProgramIcons& icons) {
  if (icons.own) {
    if (icons.small_icon) DestroyIcon(icons.small_icon);
    if (icons.large_icon) DestroyIcon(icons.large_icon);
  }
  icons = {};
}

}  // namespace qlws::win
