/*
 * Counts distinct hashes in one of two states: a set until the bound is passed, then a sketch that
 * takes every later hash. The sketch's presence selects the state, so entering either one empties
 * the other.
 */
#include "main/traffic/stats/client_counter.hpp"

#include <algorithm>
#include <cmath>

namespace qlws {

void ClientCounter::add(std::uint64_t client) {
  if (sketch_) {
    sketch_->add(client);
    return;
  }
  // With a bound of 3, a repeat of a stored hash stays exact even when the set is full; a fourth
  // distinct one converts.
  if (exact_.size() < bound_ || exact_.contains(client)) {
    exact_.insert(client);
    return;
  }
  // One more than the bound: from here on an estimate.
  HyperLogLog sketch;
  for (std::uint64_t seen : exact_) sketch.add(seen);
  sketch.add(client);
  sketch_ = std::move(sketch);
  std::unordered_set<std::uint64_t>().swap(exact_);  // gives the set's memory back
}

std::uint64_t ClientCounter::count() const {
  if (!sketch_) return exact_.size();
  const auto estimate = static_cast<std::uint64_t>(std::llround(sketch_->estimate()));
  return std::max<std::uint64_t>(estimate, bound_ + 1);
}

void ClientCounter::clear() {
  exact_ = {};
  sketch_.reset();
}

std::vector<std::uint64_t> ClientCounter::exact_sorted() const {
  std::vector<std::uint64_t> sorted(exact_.begin(), exact_.end());
  std::ranges::sort(sorted);
  return sorted;
}

bool ClientCounter::restore_exact(std::span<const std::uint64_t> clients) {
  // Duplicates collapse here first, so the bound is checked against distinct hashes.
  std::unordered_set<std::uint64_t> restored(clients.begin(), clients.end());
  if (restored.size() > bound_) return false;
  exact_ = std::move(restored);
  sketch_.reset();
  return true;
}

void ClientCounter::restore_sketch(HyperLogLog sketch) {
  exact_ = {};
  sketch_ = std::move(sketch);
}

}  // namespace qlws
