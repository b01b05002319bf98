// On Linux the standard library's recursive delete already removes a symbolic
// link as a link and never descends into it.
#include "platform/remove_tree.hpp"

#include <system_error>

#include "platform/os_error.hpp"

namespace qlws {

Status remove_tree(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) return fail(os_error_text(ec));
  return {};
}

}  // namespace qlws
