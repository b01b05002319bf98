#include "platform/real_path.hpp"

#include <windows.h>

#include <string>

namespace qlws {

std::optional<std::filesystem::path> real_directory_path(const std::filesystem::path& dir) {
  // Backup semantics open a directory; no access beyond its attributes is asked.
  const HANDLE handle = CreateFileW(dir.c_str(), FILE_READ_ATTRIBUTES,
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
