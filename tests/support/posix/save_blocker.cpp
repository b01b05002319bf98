/*
 * Makes file writes in this whole process fail, whatever path is given, by lowering the soft file
 * size limit until the object is destroyed.
 */
#include "support/save_blocker.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>

#include "platform/os_error.hpp"

namespace qlws::test {

SaveBlocker::SaveBlocker(const std::filesystem::path&) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
    failure_ = "getrlimit: " + os_error_text(errno);
    return;
  }
  saved_limit_ = limit.rlim_cur;
  // By default this signal would end the test process.
  saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // a write beyond it fails with EFBIG instead
  // The hard limit is left alone, so the destructor can raise this one again.
  limit.rlim_cur = 8;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    failure_ = "setrlimit: " + os_error_text(errno);
    std::signal(SIGXFSZ, saved_handler_);
    saved_handler_ = nullptr;
  }
}

SaveBlocker::~SaveBlocker() {
  // After a failed setup there is nothing to restore.
  if (!failure_.empty()) return;
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(saved_limit_);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, saved_handler_);
}

}  // namespace qlws::test
