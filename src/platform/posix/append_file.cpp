// O_APPEND: every write lands at the end, wherever another writer left it.
#include "platform/append_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"

namespace qlws {

Appended append_to_file(const std::filesystem::path& path, std::string_view bytes) {
  Appended result;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    result.status = fail(os_error_text(errno));
    return result;
  }
  int error = 0;
  while (result.bytes < bytes.size()) {
    // A write may take only part of the bytes. With 4 of 10 taken, the next round sends the
    // remaining 6 from offset 4, and after a failure result.bytes still tells how much landed.
    const ssize_t n = ::write(fd, bytes.data() + result.bytes, bytes.size() - result.bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    result.bytes += static_cast<std::size_t>(n);
  }
  // Closing can report a late write error; it counts only when no write failed before.
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) result.status = fail(os_error_text(error));
  return result;
}

}  // namespace qlws
