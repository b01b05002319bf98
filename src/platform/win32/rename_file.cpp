// MoveFileExW without MOVEFILE_REPLACE_EXISTING fails when the target exists.
#include "platform/rename_file.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace qlws {

Result<RenameOutcome> rename_without_replacing(const std::filesystem::path& from,
                                               const std::filesystem::path& to) {
  // The call returns only once the move has reached the disk. Copying is not allowed, so a target
  // on another volume ends in the failure below.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return RenameOutcome::Renamed;
  const DWORD error = GetLastError();
  // A taken name is an ordinary outcome, not an error.
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return RenameOutcome::TargetExists;
  return fail(os_error_text(static_cast<int>(error)));
}

}  // namespace qlws
