// CopyFileW copies the attributes along with the content; mingw's
// std::filesystem::copy_file copies only the content and the read-only bit.
#include "platform/copy_file.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace qlws {

Status copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!CopyFileW(from.c_str(), to.c_str(), TRUE)) return fail(os_error_text(static_cast<int>(GetLastError())));
  return {};
}

}  // namespace qlws
