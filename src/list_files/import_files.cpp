/*
 * Copies the given files one at a time, picking a free name just before each copy, so that a
 * second source of the same name sees the first copy and gets a numbered name. Nothing is rolled
 * back: a result can carry both a count and an error.
 */
#include "list_files/import_files.hpp"

#include <system_error>

#include "common/paths.hpp"
#include "list_files/list_names.hpp"
#include "list_files/servable_name.hpp"
#include "platform/copy_file.hpp"

namespace qlws {

ImportResult import_files(const std::filesystem::path& list_dir, const std::vector<std::filesystem::path>& paths) {
  ImportResult result;
  for (const auto& path : paths) {
    if (!path.has_filename()) continue;
    std::error_code ec;
    // A path whose status cannot be read also yields false here and is skipped without an error.
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    // The copy keeps its name, so the name must be one the list service can serve.
    if (!is_servable_file_name(path_to_utf8(path.filename()))) {
      result.error = path_to_utf8(path.filename()) + "：" + std::string(kIllegalNewName);
      return result;
    }
    const std::filesystem::path target = unique_path(list_dir, path.filename());
    if (Status copied = copy_to_new_file(path, target); !copied) {
      result.error = copied.error();
      return result;
    }
    ++result.copied;
  }
  return result;
}

}  // namespace qlws
