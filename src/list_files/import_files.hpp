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
  // Why the import stopped: the system's text of the copy that failed, or
  // "{name}：文件名不合法" for a file whose name the list service could not serve.
  std::optional<std::string> error;
};

// Copies every path that names a regular file (links followed) into
// `list_dir` under a free name, in order; folders, other entries and paths
// without a file name are skipped. Stops at the first failed copy, or at a
// file whose name the list service could not serve; the files copied before
// it stay.
ImportResult import_files(const std::filesystem::path& list_dir, const std::vector<std::filesystem::path>& paths);

}  // namespace qlws
