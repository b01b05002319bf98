// The small files a serving thread sends again and again (the list files),
// kept in memory between requests. An entry is used only while the file on
// disk has the same identity, size and times as when it was read, so a
// changed or replaced list is served at once. Only a file found inside the
// served folder is kept, with the name it was found under there: a link
// changed to lead elsewhere leads to another file, which no entry matches.
// One cache per serving thread: no lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "main/http/http_answer.hpp"
#include "main/http/http_limits.hpp"
#include "platform/input_file.hpp"

namespace qlws {

class FileCache {
 public:
  explicit FileCache(std::uint64_t capacity = http_limits::kFileCacheBytes,
                     std::uint64_t largest_file = http_limits::kCachedFileLimit)
      : capacity_(capacity), largest_file_(largest_file) {}

  using NativePath = std::filesystem::path::string_type;

  struct Found {
    SharedBytes bytes;
    // The file's real name relative to the root; valid until the cache changes.
    std::string_view real_name;
  };

  // What was kept for `path` (native spelling), if it was read from a file
  // stamped `stamp`; null bytes when nothing was.
  Found find(const NativePath& path, const FileStamp& stamp);

  // Keeps `bytes`, read from the file `path` stamped `stamp` whose real name
  // relative to the root is `real_name`, and returns them shared. The
  // entries used longest ago make room; bytes larger than the largest file
  // kept are returned without being kept.
  SharedBytes keep(const NativePath& path, const FileStamp& stamp, std::string_view real_name, std::string bytes);

  std::uint64_t largest_file() const { return largest_file_; }
  std::uint64_t bytes_kept() const { return bytes_; }

 private:
  struct Entry {
    FileStamp stamp;
    SharedBytes bytes;
    std::string real_name;
    std::uint64_t last_use = 0;
  };
  void make_room(std::uint64_t needed);

  std::uint64_t capacity_;
  std::uint64_t largest_file_;
  std::uint64_t bytes_ = 0;
  std::uint64_t uses_ = 0;
  std::unordered_map<std::filesystem::path::string_type, Entry> entries_;
};

}  // namespace qlws
