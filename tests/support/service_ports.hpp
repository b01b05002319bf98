// Ports for services under test. The list service and the sites only accept
// 9588–9999, and CTest runs several test programs side by side: each program
// gets a slice of that range of its own (QLWS_TEST_PORT_SLICE="INDEX/COUNT" in
// its environment, set by cmake/test_ports.cmake) and takes its services'
// ports, and its sites' ports, only from there. A program run by hand has the
// whole range.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "main/sites/port_allocation.hpp"

namespace qlws::test {

struct PortSlice {
  std::uint16_t low = 0, high = 0;  // both included

  bool contains(std::uint16_t port) const { return port >= low && port <= high; }
  friend bool operator==(const PortSlice&, const PortSlice&) = default;
};

// Slice `index` of `count` equal (to one port) slices of 9588–9999, from the
// bottom. Needs index < count <= the number of ports.
PortSlice port_slice(unsigned index, unsigned count);

// The slice that "INDEX/COUNT" names; nullopt unless INDEX < COUNT <= the
// number of ports.
std::optional<PortSlice> port_slice_from_text(std::string_view text);

// This test program's slice. A malformed QLWS_TEST_PORT_SLICE ends the program.
PortSlice test_port_slice();

// A port of `slice` that nothing listens on at this moment and that is not in
// `avoid`; 0 when there is none. The search starts at a random port of the slice.
std::uint16_t free_port_in(PortSlice slice, std::initializer_list<std::uint16_t> avoid = {});

// The same in this program's slice.
inline std::uint16_t free_service_port(std::initializer_list<std::uint16_t> avoid = {}) {
  return free_port_in(test_port_slice(), avoid);
}

// port_is_free within this program's slice: for the App's is_port_free, so
// that the sites it creates or moves stay there too.
PortProbe slice_port_probe();

}  // namespace qlws::test
