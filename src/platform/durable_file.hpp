// Replacing a file so that a crash, a kill or a full disk leaves either the
// old content or the new one, never a truncated file: the bytes go to a fresh
// file in the same directory, are flushed to the disk, and that file is then
// renamed over the target.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

// Writes `bytes` as the whole content of `target`. On failure the old file is
// untouched, the temporary file is removed, and the error is the system's text.
[[nodiscard]] Status replace_file_contents(const std::filesystem::path& target,
                                           std::string_view bytes);

// Renames `from` to `to`, replacing a file already at `to`.
[[nodiscard]] Status rename_replacing(const std::filesystem::path& from,
                                      const std::filesystem::path& to);

// The name prefix of the temporary files written beside `target`
// ("{target file name}.tmp-"), so that tests can look for leftovers.
std::string temporary_name_prefix(const std::filesystem::path& target);

}  // namespace qlws
