// Where a name really leads: the full name of a file or directory as the file
// system has it, every link and junction resolved. The services use it to
// tell whether a file they opened lies inside the folder they serve, and
// under which name to count it.
#pragma once

#include <filesystem>
#include <optional>

namespace qlws {

// The full name of what `path` leads to (links resolved; on Windows the
// normalised name, letter case as on disk); nothing when it cannot be had.
std::optional<std::filesystem::path> real_path_of(const std::filesystem::path& path);

}  // namespace qlws
