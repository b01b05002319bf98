// Root may delete any file it can reach, except one with the immutable flag.
#include "sites/file_faults.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.hpp"

namespace qlws::test {

namespace {

// Reads the current flags first and changes only the immutable bit, so the file's other attributes
// survive. On failure, errno still holds the ioctl error for the caller.
bool change_immutable(int fd, bool on) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
}

}  // namespace

PinnedFile::PinnedFile(std::filesystem::path file) : file_(std::move(file)) {
  const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    failure_ = "cannot open the file: " + os_error_text(errno);
    return;
  }
  if (!change_immutable(fd, true)) {
    // The error text is built before close, which may overwrite errno.
    failure_ = "the immutable flag cannot be set here: " + os_error_text(errno);
    ::close(fd);
    return;
  }
  // Kept open so that the destructor can clear the flag through the same descriptor; after a
  // failure it stays -1 and the destructor does nothing.
  handle_ = fd;
}

PinnedFile::~PinnedFile() {
  if (handle_ < 0) return;
  const int fd = static_cast<int>(handle_);
  change_immutable(fd, false);
  ::close(fd);
}

// Relative paths are counted with the current directory in front; symbolic links are not resolved.
std::optional<std::size_t> host_path_length(const std::filesystem::path& path) {
  return std::filesystem::absolute(path).native().size();
}

}  // namespace qlws::test
