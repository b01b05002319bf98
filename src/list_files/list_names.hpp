// The rules that every list-file name obeys: relative names of existing files
// (one or two plain components inside the list directory), new names typed
// for a rename, and free names for copies.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace qlws {

inline constexpr std::string_view kIllegalRelName = "非法文件名";
inline constexpr std::string_view kIllegalNewName = "文件名不合法";

// The components of a relative name when it is valid: backslashes count as
// slashes on every platform; empty components and "." after the first are
// ignored; a drive or share prefix, a root, a leading "." or any ".." make it
// invalid, as does having no component or more than two.
std::optional<std::vector<std::string>> rel_name_components(std::string_view rel_name);

// The list directory joined with the components of `rel_name`, or the error
// "非法文件名". The result never lies outside the list directory.
[[nodiscard]] Result<std::filesystem::path> resolve_list_path(const std::filesystem::path& list_dir,
                                                              std::string_view rel_name);

// A name typed for a rename: not blank after trimming, no "/" or "\", not "."
// or "..", and a name the list service can serve (is_servable_file_name).
bool is_valid_new_name(std::string_view typed);

// The first free path for a copy of `file_name` in `dir`: the name itself,
// else "{stem} ({n}).{ext}" or "{stem} ({n})" with the smallest n from 1. A
// path is free when its status cannot be read.
std::filesystem::path unique_path(const std::filesystem::path& dir, const std::filesystem::path& file_name);

}  // namespace qlws
