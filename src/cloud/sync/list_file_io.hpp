// Whole-file reads of list files for the cloud workers, with the
// operating system's own words on failure. Paths come from path_from_utf8, so
// on Windows the wide file API is used and Chinese names survive.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

// The file's bytes, or the system's description of why they cannot be read.
[[nodiscard]] Result<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace qlws
