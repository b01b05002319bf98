// The Run value of the check box "开机自启&闪退保活" naming a program under
// test, for as long as the object lives: the program then reads the box as
// on and keeps a watchdog. The value is removed at the end, so that no later
// start of the Wine prefix runs a program of a test.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/autostart.hpp"

namespace qlws::test {

class RunValue {
 public:
  explicit RunValue(const std::filesystem::path& exe) {
    const std::wstring data = L"\"" + exe.native() + L"\"";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKeyPath.data(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      RegSetValueExW(key, kRunValueName.data(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(key);
    }
  }
  ~RunValue() { (void)set_autostart(false); }
  RunValue(const RunValue&) = delete;
  RunValue& operator=(const RunValue&) = delete;
};

}  // namespace qlws::test
