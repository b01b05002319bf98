/*
 * Claims a listening socket's address exclusively, which must happen before bind; returns 0 or the
 * Winsock error code.
 */
#include "platform/socket_setup.hpp"

#include <winsock2.h>

namespace qlws {

int prepare_listen_socket(std::uintptr_t native_socket) {
  const BOOL on = TRUE;
  if (::setsockopt(static_cast<SOCKET>(native_socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&on), sizeof on) != 0) {
    return WSAGetLastError();
  }
  return 0;
}

}  // namespace qlws
