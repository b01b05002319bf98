// Whole-file reads of the settings files and the process-wide config lock.
#include "main/config/config_file.hpp"

#include <fstream>
#include <system_error>

namespace qlws {

FileBytes read_whole_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return {FileRead::Missing, {}};
  if (status.type() != std::filesystem::file_type::regular) return {FileRead::Unreadable, {}};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {FileRead::Unreadable, {}};
  FileBytes result{FileRead::Read, {}};
  char buffer[16384];
  // The last short read fails yet leaves its bytes counted in gcount: a file of 20000 bytes
  // arrives as 16384, then 3616.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    result.bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  // End of file sets failbit too, so only badbit tells a broken read from a finished one.
  if (in.bad()) return {FileRead::Unreadable, {}};
  return result;
}

std::mutex& config_file_mutex() {
  // Not recursive: the change callback of update_config_file runs with it held and must not load
  // or save.
  static std::mutex mutex;
  return mutex;
}

}  // namespace qlws
