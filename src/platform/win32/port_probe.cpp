// On Windows SO_REUSEADDR would let the probe bind over another program's
// listener, so the probe asks for the port exclusively (SO_EXCLUSIVEADDRUSE)
// and never sets SO_REUSEADDR: a port that anyone else holds, with whatever
// options, then reads as taken.
#include "platform/port_probe.hpp"

#include <winsock2.h>

namespace qlws {

namespace {

bool winsock_started() {
  // Started once for the process and never cleaned up: other users of the
  // sockets API (the HTTP servers) may run at any time until exit.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

}  // namespace

bool port_is_free(std::uint16_t port) {
  if (!winsock_started()) return false;
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return false;
  const BOOL on = TRUE;
  // Should the option ever be refused, a bind without SO_REUSEADDR still fails
  // on every port another program listens on without that option.
  (void)setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool free = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                    listen(s, 1) == 0;
  closesocket(s);
  return free;
}

}  // namespace qlws
