/*
 * Starts a process through CreateProcessW, repeating the call only while it fails with
 * ERROR_INTERNAL_ERROR.
 */
#include "platform/win32/create_process.hpp"

namespace qlws {

BOOL create_process(const wchar_t* program, std::wstring& command, BOOL inherit, DWORD flags, void* environment,
                    const wchar_t* dir, STARTUPINFOW& startup, PROCESS_INFORMATION& info) {
  for (int attempt = 1;; ++attempt) {
    // CreateProcessW may modify the command line in place, hence the mutable buffer.
    if (CreateProcessW(program, command.data(), nullptr, nullptr, inherit, flags, environment, dir, &startup, &info)) {
      return TRUE;
    }
    // Attempts count from 1, so a third failure returns without another try.
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) return FALSE;
  }
}

}  // namespace qlws
