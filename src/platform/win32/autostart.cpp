/*
 * Turns autostart on and off by writing or deleting one named value under a registry key of the
 * current user. Nothing is remembered in the program: autostart_enabled reads the registry at each
 * call, so it also sees changes made elsewhere.
 */
#include "platform/autostart.hpp"

#include <windows.h>

#include <string>

#include "platform/process.hpp"

namespace qlws {

namespace {

constexpr DWORD kBufferBytes = 1024;

std::string status_text(std::string_view what, LSTATUS status) {
  return std::string(what) + std::to_string(status);
}

// The registry calls get no length, so the text behind these pointers must end in a zero.
const wchar_t* run_key() { return kRunKeyPath.data(); }
const wchar_t* value_name() { return kRunValueName.data(); }

}  // namespace

Status set_autostart(bool enable) {
  if (enable) {
    auto exe = executable_path();
    if (!exe) return fail(exe.error());
    // The quotes keep a path with spaces together when the value is run as a command line.
    const std::wstring data = L"\"" + exe->wstring() + L"\"";
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, run_key(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                     nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return fail(status_text("打开注册表失败：", status));
    // The size is in bytes and includes the terminating zero: 10 characters are stored as 22
    // bytes.
    status = RegSetValueExW(key, value_name(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return fail(status_text("写入注册表失败：", status));
    return {};
  }
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, run_key(), 0, KEY_READ | KEY_SET_VALUE, &key);
  // A missing key, like a missing value below, means there is nothing to turn off, so disabling
  // twice succeeds.
  if (status == ERROR_FILE_NOT_FOUND) return {};
  if (status != ERROR_SUCCESS) return fail(status_text("打开注册表失败：", status));
  status = RegDeleteValueW(key, value_name());
  RegCloseKey(key);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return fail(status_text("删除注册表失败：", status));
  return {};
}

bool autostart_enabled() {
  wchar_t buffer[kBufferBytes / sizeof(wchar_t)] = {};
  DWORD size = kBufferBytes;
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, run_key(), value_name(), RRF_RT_REG_SZ, nullptr, buffer, &size);
  if (status != ERROR_SUCCESS) return false;
  // The size comes back in bytes and counts the terminating zero. An empty string leaves no units
  // and reads as disabled; which program the text names is not compared.
  std::size_t units = size / sizeof(wchar_t);
  while (units > 0 && buffer[units - 1] == L'\0') --units;
  return units > 0;
}

}  // namespace qlws
