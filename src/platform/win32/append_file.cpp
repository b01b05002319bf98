// FILE_APPEND_DATA without FILE_WRITE_DATA: the system puts every write at
// the end of the file. All three sharing flags, so that a viewer, an editor
// or Explorer may hold the file open, rename or delete it meanwhile.
#include "platform/append_file.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace qlws {

Appended append_to_file(const std::filesystem::path& path, std::string_view bytes) {
  Appended result;
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    result.status = fail(os_error_text(static_cast<int>(GetLastError())));
    return result;
  }
  DWORD error = 0;
  while (result.bytes < bytes.size()) {
    const std::size_t left = bytes.size() - result.bytes;
    const DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + result.bytes, chunk, &written, nullptr)) {
      error = GetLastError();
      break;
    }
    if (written == 0) {
      error = ERROR_WRITE_FAULT;  // nothing taken and no error: do not spin
      break;
    }
    result.bytes += written;
  }
  CloseHandle(file);
  if (error != 0) result.status = fail(os_error_text(static_cast<int>(error)));
  return result;
}

}  // namespace qlws
