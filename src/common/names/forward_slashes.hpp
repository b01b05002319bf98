// The one rule for separators in the names the program keeps and compares
// (visit keys, list names typed or sent by the cloud, names read from a
// Windows path): a backslash is read as a slash.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace qlws {

inline std::string with_forward_slashes(std::string_view name) {
  std::string slashed(name);
  std::ranges::replace(slashed, '\\', '/');
  return slashed;
}

}  // namespace qlws
