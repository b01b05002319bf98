// A ring of the figures of the last N periods (minutes, hours or days), by
// period number. A slot holds one period at a time, and a period is kept
// while it is one of the N ending with the newest period the ring has been
// moved to: what is old is dropped by time, however long ago the ring was
// last touched, never by its position.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace qlws {

inline constexpr std::int64_t kNoPeriod = std::numeric_limits<std::int64_t>::min();

template <class T, std::size_t N>
class PeriodRing {
 public:
  static constexpr std::int64_t kLength = static_cast<std::int64_t>(N);

  // The newest period, kNoPeriod while the ring is empty.
  std::int64_t newest() const { return newest_; }

  bool keeps(std::int64_t period) const {
    return newest_ != kNoPeriod && period <= newest_ && period > newest_ - kLength;
  }

  // The figures of `period`: zero for a period not kept.
  T at(std::int64_t period) const { return keeps(period) ? slots_[index(period)] : T{}; }

  // The slot of a period kept, without moving the ring; nullptr otherwise.
  T* kept(std::int64_t period) { return keeps(period) ? &slots_[index(period)] : nullptr; }

  // The slot of `period`. A period newer than the newest moves the ring on,
  // and the periods it passes start empty; nullptr for a period too old to
  // keep. Periods are never negative (the times are clamped), so the
  // arithmetic cannot overflow.
  T* slot(std::int64_t period) {
    if (newest_ == kNoPeriod || period - newest_ >= kLength) {
      slots_.fill(T{});
      newest_ = period;
    } else if (period > newest_) {
      for (std::int64_t p = newest_ + 1; p <= period; ++p) slots_[index(p)] = T{};
      newest_ = period;
    } else if (period <= newest_ - kLength) {
      return nullptr;
    }
    return &slots_[index(period)];
  }

  // Empties the ring when none of its periods is among the N ending with `now`.
  void age_to(std::int64_t now) {
    if (newest_ != kNoPeriod && newest_ <= now - kLength) clear();
  }

  void clear() {
    slots_.fill(T{});
    newest_ = kNoPeriod;
  }

  // An empty ring's slots are all zero (filled so by clear() and the
  // constructor), so comparing every member compares what is kept.
  bool operator==(const PeriodRing&) const = default;

 private:
  static std::size_t index(std::int64_t period) { return static_cast<std::size_t>(period % kLength); }

  std::array<T, N> slots_{};
  std::int64_t newest_ = kNoPeriod;
};

}  // namespace qlws
