// Deleting, renaming and duplicating one list file named by its rel_name.
// The visit counters, the cloud map and the log are the caller's business.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

inline constexpr std::string_view kTargetExists = "目标文件名已存在";

// Removes the file; "非法文件名" or the system's error.
[[nodiscard]] Status delete_list_file(const std::filesystem::path& list_dir, std::string_view rel_name);

// Renames the file within its own directory to the trimmed `new_name` and
// returns the new rel_name. Errors: "文件名不合法" for a name that breaks the
// rename rule or could not be served, "非法文件名", "目标文件名已存在" when
// anything exists under the new name (its own name, or one differing only in
// letter case on a file system that ignores case, included), or the system's
// error.
[[nodiscard]] Result<std::string> rename_list_file(const std::filesystem::path& list_dir, std::string_view rel_name,
                                                   std::string_view new_name);

// Copies the file under the first free name in its own directory and returns
// the copy's rel_name.
[[nodiscard]] Result<std::string> duplicate_list_file(const std::filesystem::path& list_dir,
                                                      std::string_view rel_name);

}  // namespace qlws
