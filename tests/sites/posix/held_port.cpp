/*
 * Opens an IPv4 listener on all interfaces and stores its descriptor only once both bind and
 * listen have succeeded, so a failure at any step leaves ok() false.
 */
#include "sites/held_port.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qlws::test {

HeldPort::HeldPort(std::uint16_t port) : port_(port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return;
  }
  handle_ = fd;
}

HeldPort::~HeldPort() { release(); }

void HeldPort::release() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
  // Resetting the handle lets the destructor run after an explicit release without closing a
  // descriptor number that may since have been reused.
  handle_ = kNone;
}

}  // namespace qlws::test
