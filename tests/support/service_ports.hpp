// Ports for services under test. The list service and the sites only accept
// 9588–9999, and ctest runs several test programs side by side: each program
// takes its ports from a slice of that range of its own, so that no program
// binds a port that another one found free a moment before. Within a program
// the tests run one after another, and each call moves on to the next port.
// The lower end (from 9588 to 9699) stays with the ports that the program
// itself picks for new sites, and with the port allocation tests.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/port_probe.hpp"
#include "platform/process.hpp"

namespace qlws::test {

// The slice of this test program, from its executable's name.
inline std::pair<std::uint16_t, std::uint16_t> own_port_slice() {
  struct Slice {
    std::string_view program;
    std::uint16_t low, high;
  };
  static constexpr std::array<Slice, 3> kSlices = {{
      {"test_app", 9700, 9779},
      {"test_console", 9780, 9859},
      {"test_window", 9860, 9939},
  }};
  const auto exe = executable_path();
  const std::string name = exe ? exe->stem().string() : std::string();
  for (const Slice& slice : kSlices) {
    if (name == slice.program) return {slice.low, slice.high};
  }
  return {9940, 9999};
}

// The next port of the program's slice that is free right now and not in
// `avoid`; 0 when none is.
inline std::uint16_t free_service_port(std::initializer_list<std::uint16_t> avoid = {}) {
  static const auto [low, high] = own_port_slice();
  static int next = 0;
  const int count = high - low + 1;
  for (int i = 0; i < count; ++i) {
    const auto port = static_cast<std::uint16_t>(low + (next + i) % count);
    bool avoided = false;
    for (const std::uint16_t other : avoid) avoided = avoided || other == port;
    if (avoided || !port_is_free(port)) continue;
    next = (next + i + 1) % count;
    return port;
  }
  return 0;
}

}  // namespace qlws::test
