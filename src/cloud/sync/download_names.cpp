// Naming a downloaded list.
#include "cloud/sync/download_names.hpp"

#include <vector>

#include "common/text/whitespace.hpp"
#include "list_files/list_names.hpp"
#include "platform/new_file.hpp"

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

Result<std::string> write_free_list_file(const std::filesystem::path& list_dir, const std::string& rel_name,
                                         std::string_view bytes) {
  const auto slash = rel_name.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : rel_name.substr(0, slash + 1);
  auto [stem, ext] = split_extension(std::string_view(rel_name).substr(dir.size()));
  if (stem.empty()) stem = "cloud_list";
  for (int n = 0; n <= kMaxVariant; ++n) {
    std::string candidate = n == 0 ? rel_name : dir + stem + "_" + std::to_string(n) + ext;
    auto path = resolve_new_list_path(list_dir, candidate);
    if (!path) return fail(std::move(path.error()));
    auto written = write_new_file(*path, bytes);
    if (!written) return fail("写入失败：" + written.error());
    if (*written == NewFile::Written) return candidate;
  }
  return fail("无法生成可用文件名");
}

}  // namespace qlws
