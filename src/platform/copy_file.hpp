// Copying one file to a name that must not exist yet, keeping content and
// attributes (CopyFileW on Windows; content and permissions on Linux).
#pragma once

#include <filesystem>

#include "common/result.hpp"

namespace qlws {

// Copies `from` (links followed) to `to`; fails with os_error_text when `to`
// already exists or the copy cannot be made.
[[nodiscard]] Status copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qlws
