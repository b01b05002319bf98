// The log of a run that has no terminal and no journal (the Windows
// service): lines appended to a file beside the program. Past `limit` bytes
// the file is moved aside to "{stem}.1{extension}" (replacing the one there)
// and a new one begins, so the two together stay under twice the limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace qlws {

class LogFileBuffer final : public std::streambuf {
 public:
  LogFileBuffer(std::filesystem::path path, std::uintmax_t limit);
  bool is_open() const { return file_.is_open(); }
  const std::filesystem::path& path() const { return path_; }
  // The file moved aside.
  std::filesystem::path older_path() const;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;  // writes out, then moves the file aside when it is full

 private:
  void open();

  std::filesystem::path path_;
  std::uintmax_t limit_;
  std::ofstream file_;
  std::uintmax_t size_ = 0;
};

class LogFile final : public std::ostream {
 public:
  // 10 MiB: a busy server's lines of a day or so.
  static constexpr std::uintmax_t kDefaultLimit = 10 * 1024 * 1024;
  explicit LogFile(std::filesystem::path path, std::uintmax_t limit = kDefaultLimit)
      : std::ostream(&buffer_), buffer_(std::move(path), limit) {}
  bool is_open() const { return buffer_.is_open(); }

 private:
  LogFileBuffer buffer_;
};

}  // namespace qlws
