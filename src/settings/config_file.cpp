// Whole-file reads of the settings files and the process-wide config lock.
#include "settings/config_file.hpp"

#include <system_error>

#include "platform/input_file.hpp"

namespace qlws {

namespace {

// What is at `path` when opening it failed: nothing, something that is not a
// file (Windows does not open directories), or a file that would not open.
FileBytes after_failed_open(const std::filesystem::path& path, std::string error) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return {FileRead::Missing, {}, {}};
  if (!ec && status.type() == std::filesystem::file_type::directory) return {FileRead::NotRegular, {}, {}};
  return {FileRead::Failed, {}, std::move(error)};
}

}  // namespace

FileBytes read_whole_file(const std::filesystem::path& path) {
  auto file = InputFile::open(path);
  if (!file) return after_failed_open(path, std::move(file.error()));
  if (!file->regular()) return {FileRead::NotRegular, {}, {}};
  FileBytes result{FileRead::Read, {}, {}};
  result.bytes.reserve(static_cast<std::size_t>(file->size()));
  char buffer[16384];
  for (;;) {
    auto got = file->read(buffer, sizeof buffer);
    if (!got) return {FileRead::Failed, {}, std::move(got.error())};
    if (*got == 0) break;
    result.bytes.append(buffer, *got);
  }
  return result;
}

std::mutex& config_file_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace qlws
