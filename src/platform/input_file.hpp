// A file opened for reading, for serving it over HTTP: opened once, its size
// taken from the open handle, read in pieces. On Windows the file is opened by
// its UTF-16 name and shared for reading, writing and deleting, so an operator
// can replace or rename a list file while a launcher is still downloading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace qlws {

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

  bool is_open() const { return handle_ != kNoHandle; }
  // What was opened: a regular file, or (Linux only) a directory or something
  // else that a path may name. Nothing but a regular file is ever read.
  bool regular() const { return kind_ == Kind::Regular; }
  bool directory() const { return kind_ == Kind::Directory; }
  // Size at the time of opening.
  std::uint64_t size() const { return size_; }

  // Reads up to `capacity` bytes at the current position; 0 at the end.
  [[nodiscard]] Result<std::size_t> read(char* buffer, std::size_t capacity);

  // Reads exactly `count` bytes (stops early only at the end of the file).
  [[nodiscard]] Result<std::string> read_up_to(std::uint64_t count);

  void close();

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;  // a file descriptor or a HANDLE
  std::uint64_t size_ = 0;
  enum class Kind { Regular, Directory, Other } kind_ = Kind::Regular;
};

}  // namespace qlws
