/*
 * Derives a fixed-length name from a directory: the path is resolved, put in upper case and
 * hashed, and the first 8 digest bytes are written as hex. Each step before the hash removes a
 * difference in spelling, since one differing character would give an unrelated key.
 */
#include "platform/win32/directory_key.hpp"

#include <windows.h>

#include <vector>

#include "common/text/utf8.hpp"
#include "platform/win32/security_ids.hpp"

namespace qlws {

namespace {

// The path the system reaches the directory by, with links resolved; the
// absolute path when the directory cannot be opened.
std::wstring final_path(const std::filesystem::path& dir) {
  std::error_code ec;
  std::wstring path = std::filesystem::absolute(dir, ec).lexically_normal().native();
  // A directory can be opened only with BACKUP_SEMANTICS. Asking for attributes alone and sharing
  // everything keeps the handle out of the way of other users of the directory.
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
      const DWORD n = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (n == 0) break;
      // On success n leaves out the terminating zero; when the buffer is too small it is the size
      // needed, and the loop tries again.
      if (n < buffer.size()) {
        path.assign(buffer.data(), n);
        break;
      }
      buffer.resize(n + 1);
    }
    CloseHandle(handle);
  }
  // Removing the prefix gives the same form as the fallback path: \\?\C:\a becomes C:\a, and
  // \\?\UNC\server\share becomes \\server\share. The length limit of 3 below keeps the separator
  // of a root such as C:\.
  if (path.starts_with(L"\\\\?\\UNC\\")) path = L"\\\\" + path.substr(8);
  else if (path.starts_with(L"\\\\?\\")) path = path.substr(4);
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

}  // namespace

std::string directory_key(const std::filesystem::path& dir) {
  std::wstring path = final_path(dir);
  CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  const std::string digest = sha256_digest(wide_to_utf8(path));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (std::size_t i = 0; i < 8 && i < digest.size(); ++i) {
    // Unsigned, so that the shift gives 0 to 15 for bytes from 0x80 up as well: 0xA7 becomes "a7".
    const auto byte = static_cast<unsigned char>(digest[i]);
    key += kHex[byte >> 4];
    key += kHex[byte & 15];
  }
  return key;
}

}  // namespace qlws
