// Paths are built from UTF-8 text and turned back into UTF-8 text here only.
// (On mingw, path(std::string) would use the ANSI code page and break Chinese
// names; on Windows the native form is UTF-16, on Linux raw bytes.)
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qlws {

std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8; what cannot be converted becomes U+FFFD.
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace qlws
