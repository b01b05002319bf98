#include <pthread.h>

#include <string>

#include "platform/thread_name.hpp"

#include "common/text/utf8.hpp"

namespace qlws {

void set_current_thread_name(std::string_view utf8_name) {
  // The kernel's limit is 16 bytes with the terminating zero.
  const std::string name(utf8_prefix(utf8_name, 15));
  pthread_setname_np(pthread_self(), name.c_str());
}

}  // namespace qlws
