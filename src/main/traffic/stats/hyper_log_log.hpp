// An estimate of how many distinct values a stream held, in a fixed 4 KiB
// whatever their number (Flajolet, Fusy, Gandouet and Meunier's HyperLogLog):
// the top bits of a value's 64-bit hash pick one of 2^12 registers, and each
// register keeps the longest run of leading zero bits seen in the rest.
//
// With 2^12 registers the relative standard error is 1.04 / sqrt(4096),
// about 1.6 %: 99.7 % of estimates are within 4.9 % of the true count. Small
// counts use linear counting (the share of registers still zero), which is
// closer still; with 64-bit hashes no correction is needed at the top.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlws {

class HyperLogLog {
 public:
  static constexpr unsigned kPrecision = 12;
  static constexpr std::size_t kRegisters = std::size_t{1} << kPrecision;
  // The largest value a register takes: all 52 bits after the index zero.
  static constexpr unsigned kMaxRank = 64 - kPrecision + 1;
  static constexpr double kStandardError = 1.04 / 64.0;  // 1.04 / sqrt(kRegisters)

  HyperLogLog() : registers_(kRegisters, 0) {}

  // `hash` must be a well-mixed 64-bit hash of the value (client_hash).
  void add(std::uint64_t hash);
  double estimate() const;

  // The registers as text for the statistics file: one character of the
  // base64 alphabet per register (a register is below 64), kRegisters long.
  std::string registers_text() const;
  // The registers back from that text; nothing when it is not such a text.
  static std::optional<HyperLogLog> from_registers_text(std::string_view text);

  bool operator==(const HyperLogLog&) const = default;

 private:
  std::vector<std::uint8_t> registers_;
};

}  // namespace qlws
