// File replacement on Linux: O_EXCL temporary file, fsync, rename(2), then an
// fsync of the directory so that the rename itself survives a power loss.
#include "platform/durable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/os_error.hpp"

namespace qlws {

namespace {

// The temporary file sits in the target's own directory because rename(2) cannot cross file
// systems. Process id and counter keep names apart: process 812 ends its first two names in 812-0
// and 812-1.
std::filesystem::path temporary_path(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() / (temporary_name_prefix(target) + std::to_string(getpid()) + "-" +
                                 std::to_string(counter++));
}

// write(2) may take fewer bytes than asked, so the loop drops what was taken and goes on with the
// rest.
Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status write_and_flush(int fd, const std::filesystem::path& target, std::string_view bytes) {
  // A replaced file keeps its permission bits, as it would with an in-place write.
  struct stat old_file {};
  if (::stat(target.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode)) {
    (void)::fchmod(fd, old_file.st_mode & 07777);
  }
  if (auto written = write_all(fd, bytes); !written) return written;
  // Must come before the caller's rename; otherwise a power loss could leave the target's name on
  // incomplete contents.
  if (::fsync(fd) != 0) return fail(os_error_text(errno));
  return {};
}

// Best effort: the rename has already taken effect, so a failure here is not reported. An empty
// `dir` comes from a bare file name and means the current directory.
void sync_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<std::filesystem::path> write_temporary_file(const std::filesystem::path& target,
                                                   std::string_view bytes) {
  std::filesystem::path temp = temporary_path(target);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  Status status = write_and_flush(fd, target, bytes);
  // The descriptor is closed after a failed write too, but close's own error counts only when
  // nothing failed earlier, so the first cause is reported.
  if (::close(fd) != 0 && status) status = fail(os_error_text(errno));
  if (!status) {
    ::unlink(temp.c_str());
    return fail(std::move(status.error()));
  }
  return temp;
}

Status rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(os_error_text(errno));
  sync_directory(to.parent_path());
  return {};
}

}  // namespace qlws
