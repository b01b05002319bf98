// The tray promotion against the registry of the Wine prefix: entries under a
// key of the tests' own, and once under the real key for this test program.
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "common/paths.hpp"
#include "common/text/utf8.hpp"
#include "platform/process.hpp"
#include "platform/tray_promotion.hpp"

namespace qlws {
namespace {

const wchar_t* kTestKey = L"Software\\QuorloTests\\NotifyIconSettings";

// Clears the test key before and after each test, so entries left by an aborted run cannot affect
// the next.
class TrayPromotionTest : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }

  // Returns void because ASSERT_EQ needs that; a failed assertion leaves only this helper, not the
  // calling test.
  static void add_entry(const std::wstring& key, const std::wstring& name, DWORD type,
                        const std::wstring& data) {
    const std::wstring path = key + L"\\" + name;
    HKEY entry = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &entry, nullptr),
              ERROR_SUCCESS);
    // For a number the data argument is ignored and a fixed value is stored, giving an
    // ExecutablePath of the wrong type.
    if (type == REG_DWORD) {
      const DWORD value = 7;
      RegSetValueExW(entry, L"ExecutablePath", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof value);
    } else {
      // The size is in bytes and includes the terminating null, so an empty text is stored as two
      // bytes.
      RegSetValueExW(entry, L"ExecutablePath", 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(entry);
  }

  // Gives no value if IsPromoted is absent or is not a DWORD, so "never written" differs from a
  // stored 0.
  static std::optional<DWORD> promoted(const std::wstring& key, const std::wstring& name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    const std::wstring path = key + L"\\" + name;
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"IsPromoted", RRF_RT_REG_DWORD, nullptr,
                     &value, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return value;
  }
};

std::wstring program_files() {
  PWSTR path = nullptr;
  std::wstring out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path))) out = path;
  // Needed whether or not the lookup succeeded; a null pointer is accepted.
  CoTaskMemFree(path);
  return out;
}

// The stored path may match in another form, as a parent folder or as empty text. The expand
// string and too long rows contain the program's path and must still be left alone, because of
// their type and length.
TEST_F(TrayPromotionTest, EntriesOfTheProgramArePromoted) {
  const std::wstring folder = program_files();
  ASSERT_FALSE(folder.empty());
  const std::wstring exe = folder + L"\\Quorlo\\列表服务器.exe";
  struct Case {
    const wchar_t* name;
    DWORD type;
    std::wstring stored;
    bool promoted;
  } cases[] = {
      {L"same", REG_SZ, exe, true},
      {L"case and slashes", REG_SZ, L"c:/PROGRAM FILES/quorlo/列表服务器.EXE", true},
      {L"empty", REG_SZ, L"", true},
      {L"folder", REG_SZ, folder + L"\\Quorlo", true},
      {L"known folder", REG_SZ, L"{905e63b6-c1bf-494e-b29c-65b732d3d21a}\\Quorlo\\列表服务器.exe", true},
      {L"expand string", REG_EXPAND_SZ, exe, false},
      {L"number", REG_DWORD, L"", false},
      {L"other program", REG_SZ, folder + L"\\Other\\other.exe", false},
      {L"too long", REG_SZ, exe + std::wstring(300, L'x'), false},
  };
  // All entries exist before the single call, so one pass must sort matches from the rest.
  for (const auto& c : cases) add_entry(kTestKey, c.name, c.type, c.stored);

  promote_tray_entries(wide_to_utf8(exe), kTestKey);

  for (const auto& c : cases) {
    const auto value = promoted(kTestKey, c.name);
    if (c.promoted) {
      EXPECT_EQ(value, 1u) << wide_to_utf8(c.name);
    } else {
      EXPECT_FALSE(value) << wide_to_utf8(c.name);
    }
  }
}

TEST_F(TrayPromotionTest, MissingKeyIsSilent) {
  promote_tray_entries("C:\\x.exe", kTestKey);  // nothing there: no crash, nothing created
  HKEY key = nullptr;
  // RegOpenKeyExW never creates a key, so its failure shows that the call above created none.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

// Calls the version without arguments, which has to find the program's path and the key itself.
TEST_F(TrayPromotionTest, TheRunningProgramUnderTheRealKey) {
  const std::wstring real = L"Control Panel\\NotifyIconSettings";
  const auto exe = executable_path();
  ASSERT_TRUE(exe);
  const std::wstring name = L"QuorloTestEntry";
  add_entry(real, name, REG_SZ, exe->native());
  promote_tray_icon();
  // An EXPECT, not an ASSERT, so the cleanup below runs even on failure.
  EXPECT_EQ(promoted(real, name), 1u);
  const std::wstring path = real + L"\\" + name;
  // TearDown clears only the test key, so this entry is removed here, and only this one, leaving
  // the user's others in place.
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
}

}  // namespace
}  // namespace qlws
