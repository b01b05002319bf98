#include "cloud/content/list_names.hpp"

#include <algorithm>

#include "common/text/ascii.hpp"
#include "common/text/utf8.hpp"

namespace qlws {
namespace {

constexpr std::size_t kCloudNameScalars = 100;

}  // namespace

bool is_txt_name(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  // A leading dot starts a hidden name, not an extension: ".txt" has none.
  if (dot == std::string_view::npos || dot == 0) return false;
  return ascii_iequals(file.substr(dot + 1), "txt");
}

std::string cloud_name(std::string_view name) {
  std::string slashed(name);
#ifdef _WIN32
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
#endif
  return std::string(take_scalars(slashed, kCloudNameScalars));
}

}  // namespace qlws
