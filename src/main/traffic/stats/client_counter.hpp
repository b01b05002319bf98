// The distinct clients of one subject on one day: a set of their hashes,
// exact up to a bound; past it the set is folded into a HyperLogLog and the
// number becomes an estimate.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "main/traffic/stats/hyper_log_log.hpp"

namespace qlws {

class ClientCounter {
 public:
  explicit ClientCounter(std::size_t exact_bound) : bound_(exact_bound) {}

  // One request of the client with this client_hash.
  void add(std::uint64_t client);
  // The number of distinct clients: exact while estimated() is false. An
  // estimate is never below the bound plus one, since that many were seen.
  std::uint64_t count() const;
  bool estimated() const { return sketch_.has_value(); }
  void clear();

  // What the statistics file keeps: the exact hashes in ascending order
  // (while not estimated), or the estimate's registers.
  std::vector<std::uint64_t> exact_sorted() const;
  const std::optional<HyperLogLog>& sketch() const { return sketch_; }

  // The state a file kept. False (and nothing changed) for more hashes than
  // the bound allows: not a file this program wrote.
  [[nodiscard]] bool restore_exact(std::span<const std::uint64_t> clients);
  void restore_sketch(HyperLogLog sketch);

  bool operator==(const ClientCounter&) const = default;

 private:
  std::size_t bound_;
  std::unordered_set<std::uint64_t> exact_;
  std::optional<HyperLogLog> sketch_;
};

}  // namespace qlws
