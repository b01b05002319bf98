// A handle opened without any sharing: every other open of the file fails
// with ERROR_SHARING_VIOLATION until it is closed (Wine keeps the same rule).
#include "support/read_blocker.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace qlws::test {

ReadBlocker::ReadBlocker(const std::filesystem::path& file) {
  const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    failure_ = "cannot open the file: " + os_error_text(static_cast<int>(GetLastError()));
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
}

ReadBlocker::~ReadBlocker() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace qlws::test
