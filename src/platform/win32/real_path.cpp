#include "platform/real_path.hpp"

#include <windows.h>

#include <string>

namespace qlws {

std::optional<std::filesystem::path> real_path_of(const std::filesystem::path& path) {
  // Backup semantics open a directory too; no access beyond the attributes
  // is asked, so a file that cannot be read still tells where it is.
  const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring name(MAX_PATH, L'\0');
  std::optional<std::filesystem::path> result;
  for (int attempt = 0; attempt < 2 && !result; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) break;
    if (n < name.size()) {
      name.resize(n);
      result = std::filesystem::path(name);
    } else {
      name.assign(n, L'\0');
    }
  }
  CloseHandle(handle);
  return result;
}

}  // namespace qlws
