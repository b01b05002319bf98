// Where a downloaded cloud list is written: a relative name derived from the
// list's own name (which comes from the service and is never trusted as a
// path), then the first free variant of it in the list directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

// The list name trimmed, "\" read as "/", empty, "." and ".." parts dropped,
// the rest joined with "/"; "cloud_list.txt" when nothing is left, ".txt"
// appended when the last part has no extension.
std::string download_rel_name(std::string_view list_name);

struct FreeListPath {
  std::string rel_name;  // "/"-separated
  std::filesystem::path path;
};

// The resolved `rel_name` when nothing exists there, else the first free
// "{stem}_{n}{ext}" beside it for n = 1…999. A name the list-file rules
// refuse ends the search with their message; "无法生成可用文件名" when every
// variant is taken. The parent directory must exist.
[[nodiscard]] Result<FreeListPath> free_list_path(const std::filesystem::path& list_dir,
                                                  const std::string& rel_name);

}  // namespace qlws
