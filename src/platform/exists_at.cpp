/*
 * Looks up the name without following links, testing for not_found before ec because a missing
 * name may set both.
 */
#include "platform/exists_at.hpp"

#include <system_error>

#include "platform/os_error.hpp"

namespace qlws {

Result<bool> exists_at(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return false;
  if (ec) return fail(os_error_text(ec));
  return true;
}

}  // namespace qlws
