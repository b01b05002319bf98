/*
 * Holds a listening TCP socket on a given port of the IPv4 wildcard address until release() or
 * destruction.
 */
#include "sites/held_port.hpp"

#include <winsock2.h>

namespace qlws::test {

HeldPort::HeldPort(std::uint16_t port) : port_(port) {
  // Winsock must be started before any socket call; the static runs this once per process, however
  // many ports are held.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return;
  const BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(s, 4) != 0) {
    closesocket(s);
    return;
  }
  handle_ = static_cast<std::intptr_t>(s);
}

HeldPort::~HeldPort() { release(); }

void HeldPort::release() {
  if (handle_ != kNone) closesocket(static_cast<SOCKET>(handle_));
  // Resetting the handle lets the destructor follow an explicit release() without closing the
  // socket twice.
  handle_ = kNone;
}

}  // namespace qlws::test
