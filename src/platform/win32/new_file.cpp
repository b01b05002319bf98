// CREATE_NEW: the system refuses an existing name.
#include "platform/new_file.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace qlws {

// Each failure keeps its GetLastError value before a later call can overwrite it.
Result<NewFile> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFile::AlreadyExists;
    return fail(os_error_text(static_cast<int>(error)));
  }
  DWORD error = 0;
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit length, so the bytes go in pieces of at most 256 MiB: 600 MiB is
    // sent as 256, 256 and 88.
    const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      error = GetLastError();
      break;
    }
    bytes.remove_prefix(written);
  }
  CloseHandle(file);
  // The half-written file can only be deleted by name after CloseHandle, because the handle was
  // opened without any sharing.
  if (error != 0) {
    DeleteFileW(path.c_str());
    return fail(os_error_text(static_cast<int>(error)));
  }
  return NewFile::Written;
}

}  // namespace qlws
