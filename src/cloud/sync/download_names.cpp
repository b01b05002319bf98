// Naming a downloaded list.
#include "cloud/sync/download_names.hpp"

#include <system_error>
#include <vector>

#include "common/text/whitespace.hpp"
#include "list_files/list_names.hpp"

namespace qlws {

namespace {

constexpr int kMaxVariant = 999;

// Splits a file name at its last dot; a name whose only dot leads has no
// extension. `ext` keeps the dot ("a." gives "a" and ".").
struct StemExt {
  std::string stem, ext;
};
StemExt split_extension(std::string_view file) {
  const auto dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(file), ""};
  return {std::string(file.substr(0, dot)), std::string(file.substr(dot))};
}

// Anything at the path, a dangling link or an unreadable entry included,
// counts as taken: a download never replaces what is there.
bool is_free(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  return status.type() == std::filesystem::file_type::not_found;
}

}  // namespace

std::string download_rel_name(std::string_view list_name) {
  std::string name(trim_white_space(list_name));
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::vector<std::string_view> parts;
  std::string_view rest = name;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (!part.empty() && part != "." && part != "..") parts.push_back(part);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  if (parts.empty()) return "cloud_list.txt";
  std::string joined;
  for (const auto part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  if (split_extension(parts.back()).ext.empty()) joined += ".txt";
  return joined;
}

Result<FreeListPath> free_list_path(const std::filesystem::path& list_dir, const std::string& rel_name) {
  auto path = resolve_list_path(list_dir, rel_name);
  if (!path) return fail(std::move(path.error()));
  if (is_free(*path)) return FreeListPath{rel_name, std::move(*path)};

  const auto slash = rel_name.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : rel_name.substr(0, slash + 1);
  auto [stem, ext] = split_extension(std::string_view(rel_name).substr(dir.size()));
  if (stem.empty()) stem = "cloud_list";
  for (int n = 1; n <= kMaxVariant; ++n) {
    std::string candidate = dir + stem + "_" + std::to_string(n) + ext;
    auto variant = resolve_list_path(list_dir, candidate);
    if (!variant) return fail(std::move(variant.error()));
    if (is_free(*variant)) return FreeListPath{std::move(candidate), std::move(*variant)};
  }
  return fail("无法生成可用文件名");
}

}  // namespace qlws
