// The Run-key value behind the autostart check box, in the registry of the
// test prefix: written as the quoted executable path, removed again, and read
// as off whenever it is not a string that fits the reading buffer.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/autostart.hpp"
#include "platform/process.hpp"

namespace qlws::test {
namespace {

class Autostart : public ::testing::Test {
 protected:
  void SetUp() override { remove_value(); }
  void TearDown() override { remove_value(); }

  static void remove_value() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath.data(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, kRunValueName.data());
      RegCloseKey(key);
    }
  }

  static void put(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKeyPath.data(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, kRunValueName.data(), 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  static std::optional<std::wstring> stored() {
    wchar_t buffer[2048] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKeyPath.data(), kRunValueName.data(), RRF_RT_ANY, &type, buffer,
                     &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    return std::wstring(buffer);
  }
};

TEST_F(Autostart, OnWritesTheQuotedPathAndOffRemovesIt) {
  EXPECT_FALSE(autostart_enabled());
  ASSERT_TRUE(set_autostart(true));
  auto exe = executable_path();
  ASSERT_TRUE(exe);
  EXPECT_EQ(stored(), L"\"" + exe->wstring() + L"\"");
  EXPECT_TRUE(autostart_enabled());
  ASSERT_TRUE(set_autostart(false));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_FALSE(autostart_enabled());
  EXPECT_TRUE(set_autostart(false));  // nothing to remove is no failure
}

TEST_F(Autostart, ValuesThatReadAsOff) {
  const DWORD number = 1;
  put(REG_DWORD, &number, sizeof number);
  EXPECT_FALSE(autostart_enabled());

  const std::wstring empty;
  put(REG_SZ, empty.c_str(), sizeof(wchar_t));
  EXPECT_FALSE(autostart_enabled());

  // 600 characters and the zero are more than the 1,024 bytes read.
  const std::wstring long_path(600, L'x');
  put(REG_SZ, long_path.c_str(), static_cast<DWORD>((long_path.size() + 1) * sizeof(wchar_t)));
  EXPECT_FALSE(autostart_enabled());

  // A path of another copy of the program counts as on.
  const std::wstring other = L"\"C:\\elsewhere\\quorlo_list_web_server.exe\"";
  put(REG_SZ, other.c_str(), static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t)));
  EXPECT_TRUE(autostart_enabled());
}

}  // namespace
}  // namespace qlws::test
