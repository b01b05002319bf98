#include "platform/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.hpp"

namespace qlws {

Result<InputFile> InputFile::open(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO placed in a root cannot stall the opener; a
  // directory opens too and says so (the caller then looks for an index file).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fail(os_error_text(errno));
  InputFile file;
  file.handle_ = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(os_error_text(errno));
  file.size_ = static_cast<std::uint64_t>(info.st_size);
  file.kind_ = S_ISREG(info.st_mode) ? Kind::Regular : S_ISDIR(info.st_mode) ? Kind::Directory : Kind::Other;
  return file;
}

Result<std::size_t> InputFile::read(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(os_error_text(errno));
  }
}

Result<std::string> InputFile::read_up_to(std::uint64_t count) {
  std::string bytes;
  int error = 0;
  bytes.resize_and_overwrite(count, [&](char* data, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::read(static_cast<int>(handle_), data + done, n - done);
      if (got > 0) {
        done += static_cast<std::size_t>(got);
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        error = errno;
        break;
      }
    }
    return done;
  });
  if (error != 0) return fail(os_error_text(error));
  return bytes;
}

void InputFile::close() {
  if (handle_ != kNoHandle) {
    ::close(static_cast<int>(handle_));
    handle_ = kNoHandle;
  }
}

}  // namespace qlws
