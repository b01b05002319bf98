// O_CREAT | O_EXCL: the system refuses an existing name, links included.
#include "platform/new_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"

namespace qlws {

// A failed write removes the new file again; a file that was there before is left untouched.
Result<NewFile> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return NewFile::AlreadyExists;
    return fail(os_error_text(errno));
  }
  int error = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Some file systems report a failed write only at close(); the first error is the one kept.
  if (::close(fd) != 0 && error == 0) error = errno;
  // A partial file left here would make the next try end in AlreadyExists.
  if (error != 0) {
    ::unlink(path.c_str());
    return fail(os_error_text(error));
  }
  return NewFile::Written;
}

}  // namespace qlws
