// Recursive deletion that never reaches through a link: a symbolic link or a
// junction inside the tree is removed as a link, and what it points to stays.
#pragma once

#include <filesystem>

#include "common/result.hpp"

namespace qlws {

// Removes `path` with everything below it (read-only files included). A path
// that does not exist is a success. Errors carry os_error_text.
[[nodiscard]] Status remove_tree(const std::filesystem::path& path);

}  // namespace qlws
