/*
 * Picks list files by the extension of their last path component, and derives the cloud name from
 * the whole name, folders included.
 */
#include "cloud/content/list_names.hpp"

#include <algorithm>

#include "common/names/file_name_parts.hpp"
#include "common/names/forward_slashes.hpp"
#include "common/text/ascii.hpp"
#include "common/text/utf8.hpp"

namespace qlws {
namespace {

constexpr std::size_t kCloudNameScalars = 100;

}  // namespace

bool is_txt_name(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // For a.txt/b only b is examined, so a folder's extension never counts.
  return ascii_iequals(split_extension(file).extension, ".txt");
}

std::string cloud_name(std::string_view name) {
#ifdef _WIN32
  const std::string slashed = with_forward_slashes(name);
#else
  const std::string_view slashed = name;
#endif
  // The limit counts scalars, not bytes: 100 three-byte characters stay whole at 300 bytes.
  return std::string(take_scalars(slashed, kCloudNameScalars));
}

}  // namespace qlws
