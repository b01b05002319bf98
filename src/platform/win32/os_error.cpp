/*
 * Turns Win32 error numbers and std::error_code values into one line of UTF-8 text that ends with
 * the number. An error_code of the generic category carries an errno value, so it is first mapped
 * to a Win32 code; the system's own message is then looked up for it.
 */
#include "platform/os_error.hpp"

#include <windows.h>
#include <winsock2.h>

#include <cerrno>

#include "common/text/utf8.hpp"

namespace qlws {

namespace {

// errno values of the C runtime back to the Win32 codes they came from.
int win32_from_errno(int e) {
  // The two number ranges overlap with different meanings: EEXIST is 17, which as a Win32 code
  // means "not the same device", so it becomes 183.
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES: return ERROR_ACCESS_DENIED;
    case EPERM: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ENOSPC: return ERROR_DISK_FULL;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOTDIR: return ERROR_DIRECTORY;
    case EISDIR: return ERROR_DIRECTORY;
    case EMFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EIO: return ERROR_GEN_FAILURE;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    default: return e;
  }
}

}  // namespace

std::string os_error_text(int native_code) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, which LocalFree must release. Placeholders such as %1 stay as
  // they are, since no arguments are passed to fill them.
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length = FormatMessageW(flags, nullptr, static_cast<DWORD>(native_code), 0,
                                      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length > 0 && buffer) {
    std::wstring_view view(buffer, length);
    // System messages end in a line break; cutting it lets "Access is denied." and " (os error 5)"
    // share a line.
    while (!view.empty() && (view.back() == L'\r' || view.back() == L'\n' || view.back() == L' ')) {
      view.remove_suffix(1);
    }
    message = wide_to_utf8(view);
  }
  if (buffer) LocalFree(buffer);
  if (message.empty()) message = "Unknown error";
  return message + " (os error " + std::to_string(native_code) + ")";
}

int native_error_code(const std::error_code& ec) {
  if (ec.category() == std::generic_category()) return win32_from_errno(ec.value());
  return ec.value();
}

std::string os_error_text(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return os_error_text(native_error_code(ec));
  }
  // Numbers of other categories are not Win32 codes, so the category supplies its own text.
  return ec.message();
}

int last_native_error() { return static_cast<int>(GetLastError()); }

// A port that another socket holds with SO_EXCLUSIVEADDRUSE (as our own
// listeners do) refuses a bind with WSAEACCES instead of WSAEADDRINUSE.
bool is_address_in_use(int native_code) {
  return native_code == WSAEADDRINUSE || native_code == WSAEACCES;
}

}  // namespace qlws
