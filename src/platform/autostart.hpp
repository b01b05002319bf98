// Starting the program with Windows: one value in the current user's Run key
// that holds the executable's quoted path. (Windows only; the headless
// edition has no autostart.)
#pragma once

#include <string_view>

#include "common/result.hpp"

namespace qlws {

inline constexpr std::wstring_view kRunKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::wstring_view kRunValueName = L"Quorlo列表网站服务器";

// Writes (enable) or deletes the Run value. Errors: "打开注册表失败：{c}",
// "写入注册表失败：{c}", "删除注册表失败：{c}" with the status number, or the
// system's text when the executable's path cannot be had.
[[nodiscard]] Status set_autostart(bool enable);

// True when the Run value is a non-empty string of at most 1,024 bytes;
// every failure (no key, no value, another type, longer data) reads as off.
// The path is not compared with the running executable.
bool autostart_enabled();

}  // namespace qlws
