// The self-replacement's platform on Windows. The download is held open for
// reading and renaming, sharing only reading: nobody can change, rename or
// delete it between its checks and the swap, and the swap renames it through
// that handle, so the file that goes in is the one that was checked.
#include "platform/self_update.hpp"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/durable_file.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "platform/win32/code_signature.hpp"
#include "platform/win32/create_process.hpp"
#include "platform/win32/file_version.hpp"

namespace qlws {

namespace {

// Reads the calling thread's last error code, so it has to run straight after the failed call:
// another API call in between, such as CloseHandle, may replace the code.
std::string last_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

// Owns the write handle made by create_file, which shares nothing. It has to be closed before
// hold_file can open the same path, or that open fails with a sharing violation.
class Win32DownloadFile final : public DownloadFile {
 public:
  explicit Win32DownloadFile(HANDLE file) : file_(file) {}
  ~Win32DownloadFile() override { (void)close(); }

  // WriteFile may accept fewer bytes than offered, so the loop drops what was written and offers
  // the rest. After an error, part of `bytes` may already be in the file.
  Status write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        return fail(last_error_text());
      }
      bytes.remove_prefix(written);
    }
    return {};
  }

  Status close() override {
    if (file_ == INVALID_HANDLE_VALUE) return {};
    const BOOL closed = CloseHandle(file_);
    // Cleared before the result is looked at, so the handle is closed once even if CloseHandle
    // fails: a second call, or the destructor after an explicit close, does nothing and succeeds.
    file_ = INVALID_HANDLE_VALUE;
    if (!closed) return fail(last_error_text());
    return {};
  }

 private:
  HANDLE file_;
};

class Win32HeldFile final : public HeldFile {
 public:
  Win32HeldFile(HANDLE file, std::filesystem::path path) : file_(file), path_(std::move(path)) {}
  ~Win32HeldFile() override { CloseHandle(file_); }

  Result<std::string> read_start(std::size_t count) override {
    std::string bytes(count, '\0');
    std::size_t have = 0;
    while (have < count) {
      DWORD read = 0;
      if (!ReadFile(file_, bytes.data() + have, static_cast<DWORD>(count - have), &read, nullptr)) {
        return fail(last_error_text());
      }
      // End of file is not an error. With `count` 64 and a 10-byte file, a first call reads 10
      // bytes, then 0, and returns a string of 10.
      if (read == 0) break;
      have += read;
    }
    bytes.resize(have);
    return bytes;
  }

  Result<CodeSigner> signer() override { return verified_signer(file_, path_); }

  // Read by name: the file cannot change under it, since this handle shares
  // neither writing nor deleting (the version functions open it once more,
  // for reading, sharing reading and deleting).
  Result<std::string> file_version() override { return program_file_version(path_); }

  Status move_to(const std::filesystem::path& to) override {
    const std::wstring& name = to.native();
    const std::size_t name_bytes = name.size() * sizeof(wchar_t);
    // The structure ends in a name of variable length. For 10 UTF-16 units, the buffer holds the
    // fields before FileName, 20 bytes of name and 2 for a terminator, which the vector has
    // already zeroed; FileNameLength is 20, without the terminator.
    std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // An existing file at `to` makes the rename fail, so that name has to be vacated first.
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name_bytes);
    std::copy(name.begin(), name.end(), info->FileName);
    if (!SetFileInformationByHandle(file_, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
      return fail(last_error_text());
    }
    // Changed only after success: signer() and file_version() pass this path on, so it must keep
    // naming the file behind the handle.
    path_ = to;
    return {};
  }

 private:
  HANDLE file_;
  std::filesystem::path path_;
};

// The running program's own file, only to read its signature.
HANDLE open_for_reading(const std::filesystem::path& path) {
  // Sharing deletion lets the program's file be renamed while this handle is open.
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE open_held(const std::filesystem::path& path) {
  // Renaming through the handle needs DELETE access. As that access is not shared, a second hold
  // on the same file fails while the first lives.
  return CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

class Win32UpdatePlatform final : public UpdatePlatform {
 public:
  Result<std::filesystem::path> executable_path() override { return qlws::executable_path(); }

  // Empty for any failure, whether the path, the open or the signature check failed; the caller
  // cannot tell which.
  std::optional<CodeSigner> running_program_signer() override {
    const auto exe = qlws::executable_path();
    if (!exe) return std::nullopt;
    HANDLE file = open_for_reading(*exe);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    auto signer = verified_signer(file, *exe);
    CloseHandle(file);
    if (!signer) return std::nullopt;
    return *signer;
  }

  HttpResult<int> download(const HttpRequest& request, const HttpHeadSink& on_head,
                           const HttpChunkSink& on_chunk) override {
    return http_stream_head(request, on_head, on_chunk);
  }

  Result<std::unique_ptr<DownloadFile>> create_file(const std::filesystem::path& path) override {
    // A leftover file of that name is emptied and reused.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fail(last_error_text());
    return std::unique_ptr<DownloadFile>(new Win32DownloadFile(file));
  }

  Result<std::uint64_t> file_size(const std::filesystem::path& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
      return fail(last_error_text());
    }
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }

  Result<std::unique_ptr<HeldFile>> hold_file(const std::filesystem::path& path) override {
    HANDLE file = open_held(path);
    if (file == INVALID_HANDLE_VALUE) return fail(last_error_text());
    return std::unique_ptr<HeldFile>(new Win32HeldFile(file, path));
  }

  Status remove_file(const std::filesystem::path& path) override {
    // A missing file is reported as an error, and so is one still held through hold_file.
    if (!DeleteFileW(path.c_str())) return fail(last_error_text());
    return {};
  }

  Status rename_file(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return rename_replacing(from, to);
  }

  Status start_program(const std::filesystem::path& path) override {
    // Quoted so that a path with spaces stays one argument.
    std::wstring command = L"\"" + path.native() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!create_process(path.c_str(), command, FALSE, 0, nullptr, path.parent_path().c_str(), startup, process)) {
      return fail(last_error_text());
    }
    // Closing these handles does not end the new program; success means it was started, not that
    // it finished.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
  }
};

}  // namespace

std::unique_ptr<UpdatePlatform> system_update_platform() {
  return std::make_unique<Win32UpdatePlatform>();
}

}  // namespace qlws
