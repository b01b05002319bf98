/*
 * Lifts the soft limit on open descriptors to the hard limit and reports the soft limit then in
 * force, so a refused raise simply yields the old value.
 */
#include "platform/descriptor_limit.hpp"

#include <sys/resource.h>

namespace qlws {

std::uint64_t raise_descriptor_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return descriptor_limit();
  if (limit.rlim_cur != limit.rlim_max) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &raised);
  }
  return descriptor_limit();
}

std::uint64_t descriptor_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace qlws
