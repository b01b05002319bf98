// A handle on config.json opened without any sharing: the save cannot read
// the file it would replace, nor replace it (Wine keeps the same rule).
#include "support/save_blocker.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace qlws::test {

SaveBlocker::SaveBlocker(const std::filesystem::path& program_dir) {
  const std::filesystem::path file = program_dir / "config.json";
  const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    failure_ = "cannot open config.json: " + os_error_text(static_cast<int>(GetLastError()));
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
}

SaveBlocker::~SaveBlocker() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace qlws::test
