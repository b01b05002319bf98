#include "platform/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.hpp"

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
  stamp.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  stamp.changed_ns = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
  return stamp;
}

}  // namespace

PathProbe probe_path(const std::filesystem::path::value_type* path) {
  struct stat info {};
  if (::stat(path, &info) == 0) return {PathProbe::State::Found, stamp_from(info)};
  if (errno == ENOENT || errno == ENOTDIR) return {PathProbe::State::Missing, {}};
  return {};
}

Result<FileStamp> InputFile::stamp() const {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) return fail(os_error_text(errno));
  return stamp_from(info);
}

std::optional<std::filesystem::path> InputFile::real_path() const { return std::nullopt; }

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
