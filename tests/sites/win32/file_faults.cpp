// A file opened without FILE_SHARE_DELETE cannot be deleted by anyone else
// until the handle is closed; Wine keeps the same sharing rules.
#include "sites/file_faults.hpp"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/os_error.hpp"

namespace qlws::test {

PinnedFile::PinnedFile(std::filesystem::path file) : file_(std::move(file)) {
  const HANDLE h = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    failure_ = "cannot open the file: " + os_error_text(static_cast<int>(GetLastError()));
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
}

PinnedFile::~PinnedFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::optional<std::size_t> host_path_length(const std::filesystem::path& path) {
  using UnixFileNameFn = char*(CDECL*)(const wchar_t*);
  const auto to_unix = reinterpret_cast<UnixFileNameFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!to_unix) return std::nullopt;  // Windows itself: its own limits apply
  char* name = to_unix(std::filesystem::absolute(path).c_str());
  if (!name) return std::nullopt;
  const std::size_t length = std::strlen(name);
  HeapFree(GetProcessHeap(), 0, name);
  return length;
}

}  // namespace qlws::test
