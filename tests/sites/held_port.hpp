// A TCP listener held by a test, standing in for another program or for a
// running site: bound on 0.0.0.0 with SO_REUSEADDR, as the program's own HTTP
// servers bind.
#pragma once

#include <cstdint>
#include <memory>

namespace qlws::test {

class HeldPort {
 public:
  // Listens on `port`; ok() tells whether that worked.
  explicit HeldPort(std::uint16_t port);
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  bool ok() const { return handle_ != kNone; }
  std::uint16_t port() const { return port_; }
  void release();

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
  std::uint16_t port_ = 0;
};

// Holds the first port of this test program's slice (service_ports.hpp) that
// a site may have and that can be listened on right now; nullptr when none can.
std::unique_ptr<HeldPort> hold_free_site_port();

}  // namespace qlws::test
