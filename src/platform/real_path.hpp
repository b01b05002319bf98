// A directory's full name as the file system spells it, to tell which file
// below it an opened file is (see InputFile::real_path).
#pragma once

#include <filesystem>
#include <optional>

namespace qlws {

// On Windows the directory's normalised full name; nothing elsewhere, where a
// name has one spelling only.
std::optional<std::filesystem::path> real_directory_path(const std::filesystem::path& dir);

}  // namespace qlws
