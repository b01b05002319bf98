// Directory listings as the catalogue needs them: every entry with its name,
// kind, size and last-write time from one pass over the directory, and the
// test for symbolic links and junctions, which the program never follows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace qlws {

struct DirectoryEntry {
  std::string name;           // UTF-8; what cannot be converted is U+FFFD
  std::filesystem::path native_name;  // the name exactly as the system gave it, to open the entry by
  bool is_directory = false;  // for a link: it links to a directory
  bool is_link = false;       // a symbolic link or a junction
  std::uint64_t size = 0;     // bytes, 0 for directories and links
  std::uint64_t modified = 0;  // last write, 100-ns ticks since 1601 (of the link itself for a link)
};

// The entries of `dir` in the order the system lists them, without "." and
// "..". Fails with the system's error text when the directory or one of its
// entries cannot be read.
[[nodiscard]] Result<std::vector<DirectoryEntry>> list_directory(const std::filesystem::path& dir);

// True when `path` itself is a symbolic link or a junction (a reparse point
// whose tag marks a name surrogate); false when it is anything else or cannot
// be examined.
bool is_link_or_junction(const std::filesystem::path& path);

}  // namespace qlws
