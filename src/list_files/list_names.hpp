// The rules that every list-file name obeys: relative names of existing files
// (one or two plain components inside the list directory), new names typed
// for a rename, and free names for copies.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/names/visit_key.hpp"
#include "common/result.hpp"

namespace qlws {

inline constexpr std::string_view kIllegalRelName = "非法文件名";
inline constexpr std::string_view kIllegalNewName = "文件名不合法";

// The components of the relative name of an existing list file, when it is
// valid: one or two components, empty components and "." after the first
// ignored; a root, a leading "." or any ".." make it invalid. The name must
// lead to the very file it names, never to another one:
// - On Windows "\" separates components like "/"; a drive or share prefix is
//   refused, and so is a component that Windows would alter (a trailing dot or
//   blank, a device name, a ":" stream), since the system would open another
//   file or a device under it.
// - On Linux only "/" separates: "\", ":" and the rest are ordinary
//   characters, and sub\a.txt names the file of that name, not sub/a.txt.
std::optional<std::vector<std::string>> rel_name_components(std::string_view rel_name);

// The list directory joined with the components of `rel_name`, or the error
// "非法文件名". The result never lies outside the list directory.
[[nodiscard]] Result<std::filesystem::path> resolve_list_path(const std::filesystem::path& list_dir,
                                                              std::string_view rel_name);

// True when every component of a valid relative name is one the list
// service can serve (is_servable_file_name). The program creates only such
// names (downloads, copies, imports, rename targets); an existing file of
// another name can still be deleted and renamed.
bool is_servable_rel_name(std::string_view rel_name);

// resolve_list_path for a name the program is about to create: "非法文件名"
// also when the list service could not serve it.
[[nodiscard]] Result<std::filesystem::path> resolve_new_list_path(const std::filesystem::path& list_dir,
                                                                  std::string_view rel_name);

// The visit key of an existing list file: its relative name. A name holding a
// backslash (an ordinary character on Linux) has none: the service never
// serves such a file, and the key, read with the backslash as a slash, would
// be another file's.
std::optional<VisitKey> list_visit_key(std::string_view rel_name);

// A name typed for a rename: not blank after trimming, no "/" or "\", not "."
// or "..", and a name the list service can serve (is_servable_file_name).
bool is_valid_new_name(std::string_view typed);

// The first free path for a copy of `file_name` in `dir`: the name itself,
// else "{stem} ({n}).{ext}" or "{stem} ({n})" with the smallest n from 1. A
// path is free when its status cannot be read.
std::filesystem::path unique_path(const std::filesystem::path& dir, const std::filesystem::path& file_name);

}  // namespace qlws
