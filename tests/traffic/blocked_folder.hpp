// An access log folder that cannot be made: its parent is a regular file,
// which stops whoever the tests run as, until unblock() puts a directory in
// the file's place.
#pragma once

#include <filesystem>

#include "support/temp_dir.hpp"

namespace qlws::test {

// The folder "blocker/访问日志" in `dir`, "blocker" a file.
inline std::filesystem::path blocked_folder(const TempDir& dir) {
  write_file(dir / "blocker", "in the way");
  return dir / "blocker/访问日志";
}

// Makes `folder` (from blocked_folder) possible again.
inline void unblock(const std::filesystem::path& folder) {
  std::filesystem::remove(folder.parent_path());
  std::filesystem::create_directory(folder.parent_path());
}

}  // namespace qlws::test
