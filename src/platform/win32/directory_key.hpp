// A short name for a directory that every spelling of its path shares (case,
// "..", a trailing separator, a junction on the way): 16 hexadecimal digits
// of the SHA-256 digest of its final path in upper case. It names what
// belongs to one program directory machine-wide: its control pipe and its
// service. Windows-only.
#pragma once

#include <filesystem>
#include <string>

namespace qlws {

std::string directory_key(const std::filesystem::path& dir);

}  // namespace qlws
