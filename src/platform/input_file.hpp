// A file opened for reading, for serving it over HTTP: opened once, its size
// taken from the open handle, read in pieces. On Windows the file is opened by
// its UTF-16 name and shared for reading, writing and deleting, so an operator
// can replace or rename a list file while a launcher is still downloading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace qlws {

// What a name leads to on disk, as far as telling an unchanged file from a
// changed or replaced one goes: the same identity, size and times mean the
// same bytes.
struct FileStamp {
  enum class Kind { Regular, Directory, Other } kind = Kind::Other;
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // Nanoseconds since 1970: the last write, and the last change of the
  // file's metadata (Linux) or its creation (Windows).
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of what `path` names now, links followed, without opening it.
struct PathProbe {
  enum class State {
    Found,
    Missing,  // nothing of that name (or a component is not a directory)
    Unknown,  // cannot be told without opening (an error, or not supported here)
  } state = State::Unknown;
  FileStamp stamp;
};
// `path` is the native spelling (what std::filesystem::path::c_str() gives).
PathProbe probe_path(const std::filesystem::path::value_type* path);
inline PathProbe probe_path(const std::filesystem::path& path) { return probe_path(path.c_str()); }

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens an existing file; the error is the system's text.
  [[nodiscard]] static Result<InputFile> open(const std::filesystem::path& path);

  // Opens `path`, which is `root` joined with a relative path, without
  // leaving `root` on the way where the system can see to that: on Linux
  // openat2 with RESOLVE_BENEATH, so that a link leading out is never
  // followed; where that refuses an absolute link or is missing (a kernel
  // before 5.6, a sandbox), only a path whose real location lies inside
  // `root` is opened. On Windows a plain open. Either way the caller checks
  // real_path() of what was opened.
  [[nodiscard]] static Result<InputFile> open_below(const std::filesystem::path& root,
                                                    const std::filesystem::path& path);

  bool is_open() const { return handle_ != kNoHandle; }
  // What was opened: a regular file, or (Linux only) a directory or something
  // else that a path may name. Nothing but a regular file is ever read.
  bool regular() const { return kind_ == Kind::Regular; }
  bool directory() const { return kind_ == Kind::Directory; }
  // Size at the time of opening.
  std::uint64_t size() const { return size_; }
  // The stamp of the opened file.
  [[nodiscard]] Result<FileStamp> stamp() const;
  // The full name of the file that was opened, as the file system has it:
  // every link and junction on the way resolved (and on Windows the letter
  // case and long names as on disk). Asked of the open file, so it names
  // what is read, whatever a link says by now. Nothing when it cannot be
  // had, or when the file was deleted since.
  std::optional<std::filesystem::path> real_path() const;
  // The descriptor or HANDLE, for sending the file's bytes to a socket.
  std::intptr_t native_handle() const { return handle_; }

  // Reads up to `capacity` bytes at the current position; 0 at the end.
  [[nodiscard]] Result<std::size_t> read(char* buffer, std::size_t capacity);

  // Reads exactly `count` bytes (stops early only at the end of the file).
  [[nodiscard]] Result<std::string> read_up_to(std::uint64_t count);

  void close();

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  // The file an open descriptor or HANDLE names, its size and kind taken.
  static Result<InputFile> adopt(std::intptr_t handle);
  std::intptr_t handle_ = kNoHandle;  // a file descriptor or a HANDLE
  std::uint64_t size_ = 0;
  enum class Kind { Regular, Directory, Other } kind_ = Kind::Regular;
};

}  // namespace qlws
