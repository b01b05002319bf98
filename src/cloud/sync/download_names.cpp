// Naming a downloaded list.
#include "cloud/sync/download_names.hpp"

#include <vector>

#include "common/names/file_name_parts.hpp"
#include "common/names/forward_slashes.hpp"
#include "common/text/whitespace.hpp"
#include "list_files/list_names.hpp"
#include "platform/new_file.hpp"

namespace qlws {

namespace {

// Highest number tried; with the plain name as n = 0 that makes up to 1000 candidates.
constexpr int kMaxVariant = 999;

}  // namespace

// For example " a\..//b " is trimmed and read as "a/..//b", keeps the parts "a" and "b", and ends
// as "a/b.txt".
std::string download_rel_name(std::string_view list_name) {
  const std::string name = with_forward_slashes(trim_white_space(list_name));
  // These are views into `name`, which must stay alive and unchanged until they are joined.
  std::vector<std::string_view> parts;
  std::string_view rest = name;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (!part.empty() && part != "." && part != "..") parts.push_back(part);
    // The last part needs its own case: npos + 1 wraps to 0, so `rest` would never shrink and the
    // loop would not end.
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  if (parts.empty()) return "cloud_list.txt";
  std::string joined;
  for (const auto part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  if (split_extension(parts.back()).extension.empty()) joined += ".txt";
  return joined;
}

Result<std::string> write_free_list_file(const std::filesystem::path& list_dir, const std::string& rel_name,
                                         std::string_view bytes) {
  const auto slash = rel_name.rfind('/');
  // Keeps its trailing slash: "a/b.txt" gives "a/", "b" and ".txt", so n = 2 tries "a/b_2.txt".
  const std::string dir = slash == std::string::npos ? "" : rel_name.substr(0, slash + 1);
  const FileNameParts parts = split_extension(std::string_view(rel_name).substr(dir.size()));
  const std::string stem = parts.stem.empty() ? "cloud_list" : std::string(parts.stem);
  const std::string ext(parts.extension);
  for (int n = 0; n <= kMaxVariant; ++n) {
    std::string candidate = n == 0 ? rel_name : dir + stem + "_" + std::to_string(n) + ext;
    auto path = resolve_new_list_path(list_dir, candidate);
    if (!path) return fail(std::move(path.error()));
    auto written = write_new_file(*path, bytes);
    if (!written) return fail("写入失败：" + written.error());
    // Only a taken name moves the search on; a refused name or a write error ends it at once.
    if (*written == NewFile::Written) return candidate;
  }
  return fail("无法生成可用文件名");
}

}  // namespace qlws
