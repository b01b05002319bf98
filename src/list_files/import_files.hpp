// Copying files dropped on the window into the list directory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qlws {

struct ImportResult {
  std::size_t copied = 0;
  std::optional<std::string> error;  // the system's text of the copy that failed
};

// Copies every path that names a regular file (links followed) into
// `list_dir` under a free name, in order; folders, other entries and paths
// without a file name are skipped. Stops at the first failed copy; the files
// copied before it stay.
ImportResult import_files(const std::filesystem::path& list_dir, const std::vector<std::filesystem::path>& paths);

}  // namespace qlws
