/*
 * Keeps a maximum per register, so repeated hashes and their order change nothing, and works out
 * the estimate from all registers on demand. Restoring from text rejects register values that
 * adding could not have produced.
 */
#include "main/traffic/stats/hyper_log_log.hpp"

#include <bit>
#include <cmath>

namespace qlws {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void HyperLogLog::add(std::uint64_t hash) {
  const std::size_t index = static_cast<std::size_t>(hash >> (64 - kPrecision));
  const std::uint64_t rest = hash << kPrecision;
  // Leading bits 001 give rank 3. Zero needs its own case: countl_zero would return 64 and make
  // the rank 65, past the end of kAlphabet.
  const unsigned rank = rest == 0 ? kMaxRank : static_cast<unsigned>(std::countl_zero(rest)) + 1;
  if (rank > registers_[index]) registers_[index] = static_cast<std::uint8_t>(rank);
}

double HyperLogLog::estimate() const {
  constexpr double m = static_cast<double>(kRegisters);
  const double alpha = 0.7213 / (1.0 + 1.079 / m);
  double sum = 0;
  std::size_t zeros = 0;
  for (std::uint8_t r : registers_) {
    sum += std::ldexp(1.0, -static_cast<int>(r));
    if (r == 0) ++zeros;
  }
  // With every register empty, sum is m and raw about 2954, so the branch below returns m * log(1)
  // = 0.
  const double raw = alpha * m * m / sum;
  // Below 2.5 m the raw estimate is biased upwards; the registers still
  // empty tell small counts far better.
  if (raw <= 2.5 * m && zeros > 0) return m * std::log(m / static_cast<double>(zeros));
  return raw;
}

std::string HyperLogLog::registers_text() const {
  std::string text;
  text.reserve(kRegisters);
  for (std::uint8_t r : registers_) text += kAlphabet[r];
  return text;
}

std::optional<HyperLogLog> HyperLogLog::from_registers_text(std::string_view text) {
  if (text.size() != kRegisters) return std::nullopt;
  HyperLogLog sketch;
  for (std::size_t i = 0; i < kRegisters; ++i) {
    const std::size_t value = kAlphabet.find(text[i]);
    // kMaxRank is 53, the index of '1', so '2' to '9', '+' and '/' are refused.
    if (value == std::string_view::npos || value > kMaxRank) return std::nullopt;
    sketch.registers_[i] = static_cast<std::uint8_t>(value);
  }
  return sketch;
}

}  // namespace qlws
