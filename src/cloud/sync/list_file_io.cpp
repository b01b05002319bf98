// File streams report failures only through errno (set by the C library's
// fopen/_wfopen underneath libstdc++), so errno is cleared before each step
// and read right after it.
#include "cloud/sync/list_file_io.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/os_error.hpp"

namespace qlws {

namespace {

std::string errno_text() {
  const int code = errno != 0 ? errno : EIO;
  return os_error_text(std::error_code(code, std::generic_category()));
}

}  // namespace

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  std::error_code ec;
  // Linux opens a directory for reading without complaint; refuse it here.
  if (std::filesystem::is_directory(path, ec)) {
    return fail(os_error_text(std::make_error_code(std::errc::is_a_directory)));
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(errno_text());
  std::string bytes;
  char buffer[16384];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return fail(errno_text());
  return bytes;
}

}  // namespace qlws
