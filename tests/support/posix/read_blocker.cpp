// The soft descriptor limit lowered to the lowest free descriptor: every
// descriptor below it is in use, so the next open fails with EMFILE.
#include "support/read_blocker.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"

namespace qlws::test {

ReadBlocker::ReadBlocker(const std::filesystem::path&) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    failure_ = "getrlimit: " + os_error_text(errno);
    return;
  }
  const int lowest_free = ::dup(0);
  if (lowest_free < 0) {
    failure_ = "dup: " + os_error_text(errno);
    return;
  }
  ::close(lowest_free);
  saved_limit_ = limit.rlim_cur;
  limit.rlim_cur = static_cast<rlim_t>(lowest_free);
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    failure_ = "setrlimit: " + os_error_text(errno);
    return;
  }
  handle_ = 0;
}

ReadBlocker::~ReadBlocker() {
  if (handle_ < 0) return;
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(saved_limit_);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace qlws::test
