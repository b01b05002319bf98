/*
 * Converts between UTF-8 text and the platform's native path form, through UTF-16 on Windows;
 * elsewhere the incoming bytes are taken unchanged and only the outgoing ones repaired.
 */
#include "common/paths.hpp"

#include "common/text/utf8.hpp"

namespace qlws {

#ifdef _WIN32
std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(utf8_to_wide(text));
}
std::string path_to_utf8(const std::filesystem::path& path) { return wide_to_utf8(path.native()); }
#else
std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::string(text));
}
std::string path_to_utf8(const std::filesystem::path& path) { return utf8_lossy(path.native()); }
#endif

}  // namespace qlws
