// renameat2(RENAME_NOREPLACE); on a file system without it, link(2) and
// unlink(2), which fail the same way when the target exists.
#include "platform/rename_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"

namespace qlws {

namespace {

Result<RenameOutcome> link_then_unlink(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return RenameOutcome::TargetExists;
    return fail(os_error_text(errno));
  }
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());  // the new name goes again; the file keeps its old one
    return fail(os_error_text(error));
  }
  return RenameOutcome::Renamed;
}

}  // namespace

Result<RenameOutcome> rename_without_replacing(const std::filesystem::path& from,
                                               const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return RenameOutcome::Renamed;
  }
  if (errno == EEXIST) return RenameOutcome::TargetExists;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return link_then_unlink(from, to);
  return fail(os_error_text(errno));
}

}  // namespace qlws
