// The registry half of the tray promotion: every sub-key of
// NotifyIconSettings whose ExecutablePath names this program gets IsPromoted = 1.
#include "platform/tray_promotion.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "common/paths.hpp"
#include "common/text/utf8.hpp"
#include "platform/process.hpp"

namespace qlws {

namespace {

// Counted in wchar_t, not bytes. A longer value makes the query fail, and its entry is then
// skipped.
constexpr DWORD kPathUnits = 260;

// Resolver handed to tray_path_key for stored paths; text that is no GUID, or an unknown folder,
// gives nullopt.
std::optional<std::string> known_folder_path(std::string_view guid_text) {
  GUID id{};
  const std::wstring wide = utf8_to_wide(guid_text);
  if (FAILED(CLSIDFromString(wide.c_str(), &id))) return std::nullopt;
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<std::string> out;
  if (SUCCEEDED(hr) && path != nullptr) out = wide_to_utf8(path);
  // Needed after a failure too; a null pointer is accepted.
  CoTaskMemFree(path);
  return out;
}

// The entry's ExecutablePath when it is a REG_SZ, up to its first zero.
std::optional<std::string> stored_path(HKEY entry) {
  wchar_t data[kPathUnits] = {};
  DWORD type = 0;
  DWORD size = sizeof data;
  if (RegQueryValueExW(entry, L"ExecutablePath", nullptr, &type, reinterpret_cast<BYTE*>(data),
                       &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  // The size comes back in bytes: `C:\a.exe` with its terminator is 18 bytes, so 9 units, cut to 8
  // below. The registry does not guarantee a terminator, so the view is bounded by the size.
  const std::size_t units = size / sizeof(wchar_t);
  std::wstring_view text(data, units < kPathUnits ? units : kPathUnits);
  if (const auto zero = text.find(L'\0'); zero != std::wstring_view::npos) text = text.substr(0, zero);
  return wide_to_utf8(text);
}

}  // namespace

// Best effort: nothing is reported, and a missing key ends it quietly.
void promote_tray_entries(std::string_view exe_path, std::wstring_view key_name) {
  // Both sides go through tray_path_key so that they compare in one form; only stored paths get
  // the folder resolver.
  const std::string exe_key = tray_path_key(exe_path, {});
  HKEY key = nullptr;
  const std::wstring name(key_name);
  if (RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                    &key) != ERROR_SUCCESS) {
    return;
  }
  // Counting by index works because the loop writes values only and adds or removes no sub-keys.
  // Any enumeration error ends it, not just the end of the list.
  for (DWORD index = 0;; ++index) {
    // Key names have at most 255 characters, plus the terminator.
    wchar_t sub_name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, sub_name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    HKEY entry = nullptr;
    // An entry that cannot be opened is passed over, and the rest are still visited.
    if (RegOpenKeyExW(key, sub_name, 0, KEY_READ | KEY_SET_VALUE, &entry) != ERROR_SUCCESS) continue;
    if (const auto stored = stored_path(entry)) {
      if (tray_entry_matches(exe_key, tray_path_key(*stored, known_folder_path))) {
        const DWORD promoted = 1;
        RegSetValueExW(entry, L"IsPromoted", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&promoted),
                       sizeof promoted);
      }
    }
    RegCloseKey(entry);
  }
  RegCloseKey(key);
}

void promote_tray_icon() {
  const auto exe = executable_path();
  if (!exe) return;
  promote_tray_entries(path_to_utf8(*exe), L"Control Panel\\NotifyIconSettings");
}

}  // namespace qlws
