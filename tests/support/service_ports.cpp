/*
 * Cuts the service port range into slices and picks free ports from the slice that belongs to this
 * test program. The environment variable goes through port_slice_from_text to port_slice once, and
 * test_port_slice keeps the result for the rest of the run. free_port_in and slice_port_probe then
 * combine a slice with port_is_free.
 */
#include "support/service_ports.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "main/sites/port_rules.hpp"
#include "platform/port_probe.hpp"

namespace qlws::test {

namespace {

constexpr unsigned kPortCount = kServicePortHigh - kServicePortLow + 1;

bool parse_number(std::string_view text, unsigned& value) {
  // from_chars stops at the first character that is no digit, so the end check turns down "3x" as
  // well as "".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

PortSlice slice_from_environment() {
  const char* value = std::getenv("QLWS_TEST_PORT_SLICE");
  if (value == nullptr) return port_slice(0, 1);
  const auto slice = port_slice_from_text(value);
  if (!slice) {
    std::fprintf(stderr, "QLWS_TEST_PORT_SLICE=%s is not INDEX/COUNT with INDEX < COUNT <= %u\n", value, kPortCount);
    std::abort();
  }
  return *slice;
}

}  // namespace

PortSlice port_slice(unsigned index, unsigned count) {
  // Neighbouring slices share a bound, so they neither overlap nor leave a gap, and the rounding
  // spreads the remainder. With 412 ports, slice 1 of 3 runs from 9588 + 137 = 9725 to 9588 + 274
  // - 1 = 9861.
  const auto bound = [count](unsigned i) { return static_cast<std::uint16_t>(kServicePortLow + i * kPortCount / count); };
  return {bound(index), static_cast<std::uint16_t>(bound(index + 1) - 1)};
}

std::optional<PortSlice> port_slice_from_text(std::string_view text) {
  const auto slash = text.find('/');
  unsigned index = 0, count = 0;
  if (slash == std::string_view::npos || !parse_number(text.substr(0, slash), index) ||
      !parse_number(text.substr(slash + 1), count) || index >= count || count > kPortCount) {
    return std::nullopt;
  }
  return port_slice(index, count);
}

PortSlice test_port_slice() {
  static const PortSlice slice = slice_from_environment();
  return slice;
}

std::uint16_t free_port_in(PortSlice slice, std::initializer_list<std::uint16_t> avoid) {
  static std::mt19937 random{std::random_device{}()};
  const int count = slice.high - slice.low + 1;
  const int start = std::uniform_int_distribution<int>(0, count - 1)(random);
  for (int i = 0; i < count; ++i) {
    // Wraps round the slice so that each port is tried once: with low 9588, four ports and start
    // 2, the order is 9590, 9591, 9588, 9589.
    const auto port = static_cast<std::uint16_t>(slice.low + (start + i) % count);
    bool avoided = false;
    for (const std::uint16_t other : avoid) avoided = avoided || other == port;
    if (!avoided && port_is_free(port)) return port;
  }
  return 0;
}

PortProbe slice_port_probe() {
  return [slice = test_port_slice()](std::uint16_t port) { return slice.contains(port) && port_is_free(port); };
}

}  // namespace qlws::test
