// Listings with readdir and lstat: lstat so that a symbolic link is seen as a
// link, never as what it points to.
#include "platform/directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "common/text/utf8.hpp"
#include "common/time/utc8.hpp"
#include "platform/os_error.hpp"

namespace qlws {

namespace {

std::uint64_t ticks_from_timespec(const timespec& t) {
  constexpr std::int64_t kSecondsBefore1970 = static_cast<std::int64_t>(kUnixEpochTicks / kTicksPerSecond);
  constexpr std::int64_t kLatestSecond = 1'700'000'000'000;  // far beyond any file time; keeps the sum in range
  if (t.tv_sec < -kSecondsBefore1970) return 0;
  const std::int64_t seconds = t.tv_sec < kLatestSecond ? t.tv_sec : kLatestSecond;
  return static_cast<std::uint64_t>(seconds + kSecondsBefore1970) * kTicksPerSecond +
         static_cast<std::uint64_t>(t.tv_nsec / 100);
}

}  // namespace

Result<std::vector<DirectoryEntry>> list_directory(const std::filesystem::path& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(dir.c_str()), closedir);
  if (!handle) return fail(os_error_text(errno));
  const int fd = dirfd(handle.get());
  std::vector<DirectoryEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* found = readdir(handle.get());
    if (!found) {
      if (errno != 0) return fail(os_error_text(errno));
      break;
    }
    const std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(fd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // Removed since readdir named it: as if it had been listed a moment later.
      if (errno == ENOENT) continue;
      return fail(os_error_text(errno));
    }
    DirectoryEntry entry;
    entry.name = utf8_lossy(name);
    entry.native_name = std::filesystem::path(std::string(name));
    entry.is_link = S_ISLNK(info.st_mode);
    if (entry.is_link) {
      struct stat target {};
      entry.is_directory = fstatat(fd, found->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    } else {
      entry.is_directory = S_ISDIR(info.st_mode);
    }
    entry.size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    entry.modified = ticks_from_timespec(info.st_mtim);
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool is_link_or_junction(const std::filesystem::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace qlws
