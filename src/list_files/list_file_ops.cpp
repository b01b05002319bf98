#include "list_files/list_file_ops.hpp"

#include <system_error>

#include "common/paths.hpp"
#include "common/text/whitespace.hpp"
#include "list_files/list_names.hpp"
#include "platform/copy_file.hpp"
#include "platform/exists_at.hpp"
#include "platform/os_error.hpp"
#include "platform/rename_file.hpp"

namespace qlws {

namespace {

// The rel_name of `file_name` in the directory of `components` (the
// components of an existing rel_name): bare at the top, "{dir}/{name}" below.
std::string sibling_rel_name(const std::vector<std::string>& components, std::string_view file_name) {
  if (components.size() == 1) return std::string(file_name);
  return components.front() + "/" + std::string(file_name);
}

}  // namespace

Status delete_list_file(const std::filesystem::path& list_dir, std::string_view rel_name) {
  const auto path = resolve_list_path(list_dir, rel_name);
  if (!path) return fail(path.error());
  std::error_code ec;
  if (!std::filesystem::remove(*path, ec) && !ec) {
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  if (ec) return fail(os_error_text(ec));
  return {};
}

Result<std::string> rename_list_file(const std::filesystem::path& list_dir, std::string_view rel_name,
                                     std::string_view new_name) {
  if (!is_valid_new_name(new_name)) return fail(std::string(kIllegalNewName));
  const auto components = rel_name_components(rel_name);
  if (!components) return fail(std::string(kIllegalRelName));
  const auto from = resolve_list_path(list_dir, rel_name);
  if (!from) return fail(from.error());
  const std::string_view name = trim_white_space(new_name);
  const std::filesystem::path to = from->parent_path() / path_from_utf8(name);
  // The check catches a name that differs only in letter case on a file
  // system that ignores case (the same file for the system); the rename
  // itself never replaces a file that appeared after it.
  const auto taken = exists_at(to);
  if (!taken) return fail(taken.error());
  if (*taken) return fail(std::string(kTargetExists));
  auto renamed = rename_without_replacing(*from, to);
  if (!renamed) return fail(std::move(renamed.error()));
  if (*renamed == RenameOutcome::TargetExists) return fail(std::string(kTargetExists));
  return sibling_rel_name(*components, name);
}

Result<std::string> duplicate_list_file(const std::filesystem::path& list_dir, std::string_view rel_name) {
  const auto components = rel_name_components(rel_name);
  const auto from = resolve_list_path(list_dir, rel_name);
  if (!components || !from) return fail(std::string(kIllegalRelName));
  if (!from->has_filename()) return fail(std::string(kIllegalRelName));
  const std::filesystem::path to = unique_path(from->parent_path(), from->filename());
  std::string copy_rel_name = sibling_rel_name(*components, path_to_utf8(to.filename()));
  // The copy is a name the program makes: one the list service can serve.
  if (!is_servable_rel_name(copy_rel_name)) return fail(std::string(kIllegalRelName));
  if (Status copied = copy_to_new_file(*from, to); !copied) return fail(copied.error());
  return copy_rel_name;
}

}  // namespace qlws
