/*
 * SO_REUSEADDR lets a restarted server bind while old connections linger in TIME_WAIT; returns 0
 * or errno.
 */
#include "platform/socket_setup.hpp"

#include <sys/socket.h>

#include <cerrno>

namespace qlws {

int prepare_listen_socket(std::uintptr_t native_socket) {
  const int on = 1;
  if (::setsockopt(static_cast<int>(native_socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    return errno;
  }
  return 0;
}

}  // namespace qlws
