// The catalogue: the list files of the list directory at one moment, with the
// category that orders them. It is rebuilt from the disk on every call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace qlws {

struct ListEntry {
  std::string category;   // orders the list only; never shown
  std::string file_name;  // the file's own name
  std::string rel_name;   // "{file}" or "{dir}/{file}": the file's identity everywhere
  std::uint64_t size = 0;
  std::uint64_t modified = 0;  // last write, 100-ns ticks since 1601 UTC
};

// Every file of `list_dir` and of its direct sub-directories (symbolic links
// and junctions skipped at both levels), ordered by category and file name.
// Fails with the error of the first directory or entry that cannot be read.
[[nodiscard]] Result<std::vector<ListEntry>> scan_catalogue(const std::filesystem::path& list_dir);

// The category of one list file: the sub-directory's name when `dir_override`
// is given and not blank, else a key or the first line of the file's text,
// else the file's stem, else "未分类".
std::string category_of(const std::filesystem::path& file, std::optional<std::string_view> dir_override);

// Stable sort by the full Unicode lower case of category, then of file name,
// compared byte by byte as UTF-8.
void sort_catalogue(std::vector<ListEntry>& entries);

// Display forms of the list-file view: "1023 B", "1.5 KB", "1.0 MB"; and the
// UTC+8 wall-clock time "YYYY-MM-DD HH:MM:SS".
std::string size_text(std::uint64_t bytes);
std::string time_text(std::uint64_t ticks);

}  // namespace qlws
