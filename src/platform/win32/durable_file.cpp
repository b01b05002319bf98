// File replacement on Windows: CREATE_NEW temporary file, FlushFileBuffers,
// then MoveFileExW with MOVEFILE_WRITE_THROUGH so that the move is on disk
// before the call returns.
#include "platform/durable_file.hpp"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/os_error.hpp"

namespace qlws {

namespace {

// The name stays in the target's own directory so that the later move stays on one volume:
// kMoveFlags leaves out MOVEFILE_COPY_ALLOWED, and a move across volumes would fail. The process
// id separates programs; the atomic counter separates calls and threads within one.
std::filesystem::path temporary_path(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() /
         (target.filename().native() + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(counter++));
}

Status last_error() { return fail(os_error_text(static_cast<int>(GetLastError()))); }

Status write_and_flush(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes its length as a DWORD, so large input goes out in pieces of at most 256 MiB:
    // 600 MiB is written as 256, 256 and 88.
    const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return last_error();
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(file)) return last_error();
  return {};
}

constexpr DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

}  // namespace

Result<std::filesystem::path> write_temporary_file(const std::filesystem::path& target,
                                                   std::string_view bytes) {
  std::filesystem::path temp = temporary_path(target);
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(std::move(last_error().error()));
  Status status = write_and_flush(file, bytes);
  // The file was opened with share mode 0, so DeleteFileW below would fail while this handle is
  // open. The error text is already in status, so CloseHandle cannot disturb it.
  CloseHandle(file);
  if (!status) {
    DeleteFileW(temp.c_str());
    return fail(std::move(status.error()));
  }
  return temp;
}

Status rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), kMoveFlags)) return last_error();
  return {};
}

}  // namespace qlws
