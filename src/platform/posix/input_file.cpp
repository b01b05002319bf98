/*
 * Opens files for reading on Linux and takes their size, kind, stamp and real name from the open
 * descriptor, so the answers concern the opened file even if its path is replaced meanwhile. Both
 * ways of opening end in adopt, which takes over the descriptor; open_below first lets the kernel
 * confine the path and falls back to comparing resolved names. Reads advance the descriptor's own
 * position, so successive reads continue where the last one stopped. Only probe_path works from a
 * name alone.
 */
#include "platform/input_file.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/os_error.hpp"
#include "platform/real_path.hpp"

namespace qlws {

namespace {

FileStamp stamp_from(const struct stat& info) {
  FileStamp stamp;
  stamp.kind = S_ISREG(info.st_mode)   ? FileStamp::Kind::Regular
               : S_ISDIR(info.st_mode) ? FileStamp::Kind::Directory
                                       : FileStamp::Kind::Other;
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  // Seconds and the nanosecond remainder become one number: 2 s and 5 ns give 2'000'000'005.
  stamp.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  stamp.changed_ns = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
  return stamp;
}

}  // namespace

PathProbe probe_path(const std::filesystem::path::value_type* path) {
  struct stat info {};
  if (::stat(path, &info) == 0) return {PathProbe::State::Found, stamp_from(info)};
  if (errno == ENOENT || errno == ENOTDIR) return {PathProbe::State::Missing, {}};
  // Other errors, such as a directory that may not be searched, do not prove the file absent, so
  // the default state Unknown is returned.
  return {};
}

Result<FileStamp> InputFile::stamp() const {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) return fail(os_error_text(errno));
  return stamp_from(info);
}

std::optional<std::filesystem::path> InputFile::real_path() const {
  if (handle_ == kNoHandle) return std::nullopt;
  // The kernel keeps the name an open descriptor was reached by, links resolved.
  const std::string link = "/proc/self/fd/" + std::to_string(handle_);
  std::string name(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), name.data(), name.size());
    if (n < 0) return std::nullopt;
    // readlink cuts a long name without an error. A result that fills the buffer may be cut, so it
    // is accepted only when shorter: 256 bytes in a buffer of 256 lead to another try with 512.
    if (static_cast<std::size_t>(n) < name.size()) {
      name.resize(static_cast<std::size_t>(n));
      break;
    }
    name.resize(name.size() * 2);
  }
  // A deleted file's name has " (deleted)" added: it is no longer anywhere.
  struct stat info {};
  // Pipes and sockets have link texts like "pipe:[123]", which do not start with a slash. Deletion
  // is told by a link count of 0, not by the text, since a real name may end in " (deleted)" too.
  if (name.empty() || name.front() != '/' || ::fstat(static_cast<int>(handle_), &info) != 0 || info.st_nlink == 0) {
    return std::nullopt;
  }
  return std::filesystem::path(std::move(name));
}

// Non-blocking, so that a FIFO placed in a root cannot stall the opener; a
// directory opens too and says so (the caller then looks for an index file).
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

Result<InputFile> InputFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), kOpenFlags);
  if (fd < 0) return fail(os_error_text(errno));
  return adopt(fd);
}

namespace {

// openat2 below `root`: the descriptor, or -1 with errno set.
int open_beneath(const std::filesystem::path& root, const char* relative) {
#ifdef SYS_openat2
  // O_PATH is enough for a starting point and needs no read permission on the directory.
  const int dir = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  struct open_how how {};
  how.flags = static_cast<std::uint64_t>(kOpenFlags);
  // Besides paths that leave `root`, this refuses the special links found in /proc, which jump to
  // an object without walking a path.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, dir, relative, &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  // close may change errno, and open_below chooses between failing and its fallback by that value.
  const int error = errno;
  ::close(dir);
  errno = error;
  return static_cast<int>(fd);
#else
  (void)root;
  (void)relative;
  // ENOSYS is one of the errors that send open_below to its fallback.
  errno = ENOSYS;
  return -1;
#endif
}

// Requires a slash right after the root: "/srv/www" admits "/srv/www/a" but neither "/srv/www2/a"
// nor the root itself. Trailing slashes are cut first, so the root "/" becomes empty and "/a"
// still passes.
bool lies_below(std::string_view real_root, std::string_view real_path) {
  while (real_root.ends_with('/')) real_root.remove_suffix(1);
  return real_path.size() > real_root.size() + 1 && real_path.starts_with(real_root) &&
         real_path[real_root.size()] == '/';
}

}  // namespace

Result<InputFile> InputFile::open_below(const std::filesystem::path& root, const std::filesystem::path& path) {
  const std::string& full = path.native();
  // Cuts off as many characters as `root` has, relying on `path` starting with it: "/srv" and
  // "/srv/a/b" leave "/a/b", then "a/b". The slashes must go because RESOLVE_BENEATH refuses
  // absolute paths. The min keeps substr from throwing on a shorter path.
  std::string_view relative = std::string_view(full).substr(std::min(full.size(), root.native().size()));
  while (relative.starts_with('/')) relative.remove_prefix(1);
  const std::string relative_text(relative.empty() ? "." : relative);
  const int fd = open_beneath(root, relative_text.c_str());
  if (fd >= 0) return adopt(fd);
  // EXDEV: the path leaves the root, or takes an absolute link (which may
  // lead back inside). The others: no openat2 here, or a sandbox refuses it.
  if (errno != EXDEV && errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG) {
    return fail(os_error_text(errno));
  }
  const auto real_root = real_path_of(root);
  const auto real = real_path_of(path);
  if (!real_root || !real) return fail(os_error_text(ENOENT));
  if (!lies_below(real_root->native(), real->native())) return fail(os_error_text(EXDEV));
  // Opens the resolved name, so the links in `path` are not followed a second time.
  return open(*real);
}

Result<InputFile> InputFile::adopt(std::intptr_t handle) {
  const int fd = static_cast<int>(handle);
  InputFile file;
  // Ownership passes before fstat, so on failure the destructor of `file` closes the descriptor.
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
    // May be fewer bytes than `capacity` before the end of the file; only 0 marks the end.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(os_error_text(errno));
  }
}

Result<std::string> InputFile::read_up_to(std::uint64_t count) {
  std::string bytes;
  int error = 0;
  // Reads straight into the string without zeroing it first. The lambda's result becomes the
  // length: asking for 100 bytes with 60 left gives 60. It can return only a length, so an error
  // is carried out in `error`.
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
    // Makes a second close, such as the destructor's after an explicit one, do nothing instead of
    // closing a descriptor number that may have been reused.
    handle_ = kNoHandle;
  }
}

}  // namespace qlws
