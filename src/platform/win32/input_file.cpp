/*
 * Opens files for reading, reads them and reports their identity through a Win32 handle that
 * InputFile keeps as an integer. Both ways of opening lead to adopt, which records the handle,
 * size and kind. The read methods share the handle's own file position, so each continues where
 * the last one stopped. stamp and real_path ask the system about the open handle, not about the
 * name it was opened by.
 */
#include "platform/input_file.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/os_error.hpp"

namespace qlws {

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// ReadFile takes at most a DWORD per call.
DWORD clamp_to_dword(std::size_t n) {
  return n > 0x40000000 ? static_cast<DWORD>(0x40000000) : static_cast<DWORD>(n);
}

std::optional<std::filesystem::path> final_path_of(HANDLE handle) {
  std::wstring name(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::nullopt;
    // On success n leaves out the terminating zero and is below the buffer size. A 300-character
    // path returns 301 at first and fits on the second attempt; if the name has grown again by
    // then, the result is nullopt.
    if (n < name.size()) {
      name.resize(n);
      return std::filesystem::path(std::move(name));
    }
    name.assign(n, L'\0');  // n is the size needed, the terminating zero included
  }
  return std::nullopt;
}

// FILETIME counts 100 ns ticks from 1601; stamps count nanoseconds from 1970.
std::int64_t ticks_to_ns(const FILETIME& time) {
  constexpr std::int64_t kTicksTo1970 = 116444736000000000;
  const auto ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  // One second into 1970 is tick 116444736010000000: the difference of 10000000 ticks times 100
  // gives 1000000000 ns.
  return (ticks - kTicksTo1970) * 100;
}

}  // namespace

// Without opening, a name tells nothing of the file's identity here.
PathProbe probe_path(const std::filesystem::path::value_type*) { return {}; }

Result<FileStamp> InputFile::stamp() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(as_handle(handle_), &info)) {
    return fail(os_error_text(static_cast<int>(GetLastError())));
  }
  FileStamp stamp;
  stamp.kind = kind_ == Kind::Regular ? FileStamp::Kind::Regular : FileStamp::Kind::Other;
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.device = info.dwVolumeSerialNumber;
  // The index identifies a file only within its volume, so it means something only together with
  // device.
  stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.modified_ns = ticks_to_ns(info.ftLastWriteTime);
  // changed_ns carries the creation time here, so writing to the file does not move it;
  // modified_ns shows that.
  stamp.changed_ns = ticks_to_ns(info.ftCreationTime);
  return stamp;
}

std::optional<std::filesystem::path> InputFile::real_path() const {
  if (handle_ == kNoHandle) return std::nullopt;
  return final_path_of(as_handle(handle_));
}

Result<InputFile> InputFile::open(const std::filesystem::path& path) {
  // Full sharing lets other programs write, rename or delete the file while it is open here, so
  // the size_ taken in adopt can go stale.
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(os_error_text(static_cast<int>(GetLastError())));
  return adopt(reinterpret_cast<std::intptr_t>(handle));
}

// Windows cannot open a path below a directory handle without following a
// junction out of it; the caller checks the opened file's final name.
Result<InputFile> InputFile::open_below(const std::filesystem::path&, const std::filesystem::path& path) {
  return open(path);
}

Result<InputFile> InputFile::adopt(std::intptr_t value) {
  const HANDLE handle = as_handle(value);
  InputFile file;
  file.handle_ = value;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) return fail(os_error_text(static_cast<int>(GetLastError())));
  file.size_ = static_cast<std::uint64_t>(size.QuadPart);
  // Directories never open here (no backup semantics); a device would.
  file.kind_ = GetFileType(handle) == FILE_TYPE_DISK ? Kind::Regular : Kind::Other;
  return file;
}

Result<std::size_t> InputFile::read(char* buffer, std::size_t capacity) {
  DWORD got = 0;
  if (!ReadFile(as_handle(handle_), buffer, clamp_to_dword(capacity), &got, nullptr)) {
    return fail(os_error_text(static_cast<int>(GetLastError())));
  }
  return static_cast<std::size_t>(got);
}

Result<std::string> InputFile::read_up_to(std::uint64_t count) {
  std::string bytes;
  DWORD error = 0;
  // One ReadFile may return less than asked, so the loop runs until count bytes are in or a read
  // of 0 marks the end of the file. The returned done becomes the string's length: 100 asked with
  // 60 left gives 60 bytes. After an error the partial bytes are dropped.
  bytes.resize_and_overwrite(count, [&](char* data, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      DWORD got = 0;
      if (!ReadFile(as_handle(handle_), data + done, clamp_to_dword(n - done), &got, nullptr)) {
        error = GetLastError();
        break;
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  });
  if (error != 0) return fail(os_error_text(static_cast<int>(error)));
  return bytes;
}

void InputFile::close() {
  // Resetting handle_ makes a second close do nothing.
  if (handle_ != kNoHandle) {
    CloseHandle(as_handle(handle_));
    handle_ = kNoHandle;
  }
}

}  // namespace qlws
