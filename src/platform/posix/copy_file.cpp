/*
 * Copies a file through std::filesystem, where copy_options::none makes an existing target an
 * error, so nothing is overwritten.
 */
#include "platform/copy_file.hpp"

#include <system_error>

#include "platform/os_error.hpp"

namespace qlws {

Status copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
  if (ec) return fail(os_error_text(ec));
  return {};
}

}  // namespace qlws
