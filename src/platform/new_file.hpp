// Creating a file that must not exist yet, in one step with the check: two
// writers that pick the same free name never truncate each other's file.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace qlws {

enum class NewFile { Written, AlreadyExists };

// Creates `path` and writes `bytes` to it, unless anything (a dangling link
// included) is already there. A file that cannot be written whole is removed
// again; the error is the system's text.
[[nodiscard]] Result<NewFile> write_new_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qlws
