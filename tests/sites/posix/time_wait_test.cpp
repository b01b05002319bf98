// A site that served a connection and was stopped leaves that connection in
// TIME_WAIT on its port for a while. A new listener with SO_REUSEADDR, as the
// program's servers are, can listen there at once, so the port reads as free.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/port_probe.hpp"
#include "support/service_ports.hpp"

namespace qlws {
namespace {

sockaddr_in address_of(std::uint16_t port, in_addr_t host) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(host);
  return address;
}

// A plain bind, without SO_REUSEADDR.
bool plain_bind_works(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = address_of(port, INADDR_ANY);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// Listens on a free port of this test program's slice as the program's
// servers do, with SO_REUSEADDR, which the accepted connections inherit; -1
// when none.
int listen_like_a_site(std::uint16_t& port) {
  const test::PortSlice slice = test::test_port_slice();
  for (unsigned p = slice.low; p <= slice.high; ++p) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = address_of(static_cast<std::uint16_t>(p), INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0) {
      port = static_cast<std::uint16_t>(p);
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

TEST(PortIsFree, APortInTimeWaitIsFree) {
  std::uint16_t port = 0;
  const int listener = listen_like_a_site(port);
  if (listener < 0) GTEST_SKIP() << "no port of this test program can be listened on here";
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in loopback = address_of(port, INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback), 0);
  const int served = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(served, 0);
  ::close(listener);
  // The server side closes first, so its end of the connection (on `port`)
  // goes to TIME_WAIT once the client has seen the end and closed too.
  ::close(served);
  char byte = 0;
  EXPECT_EQ(::recv(client, &byte, 1, 0), 0);
  ::close(client);

  if (plain_bind_works(port)) GTEST_SKIP() << "the connection did not stay in TIME_WAIT";
  EXPECT_TRUE(port_is_free(port));
}

}  // namespace
}  // namespace qlws
