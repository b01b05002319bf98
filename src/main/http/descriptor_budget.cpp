/*
 * Keeps count of descriptors against a limit; it opens and closes none itself. Each server added
 * shrinks the room, and DescriptorHold takes units from it and gives them back when released or
 * destroyed. The _locked methods expect mutex_ to be held, and it cannot be locked twice by one
 * thread, so locking methods call those and not each other.
 */
#include "main/http/descriptor_budget.hpp"

#include <algorithm>
#include <utility>

#include "platform/descriptor_limit.hpp"

namespace qlws {

DescriptorBudget::DescriptorBudget(std::uint64_t limit) : limit_(limit) {}

DescriptorBudget& DescriptorBudget::process() {
  static DescriptorBudget budget(descriptor_limit());
  return budget;
}

void DescriptorBudget::add_server() {
  std::lock_guard lock(mutex_);
  ++servers_;
}

void DescriptorBudget::remove_server() {
  std::lock_guard lock(mutex_);
  if (servers_ > 0) --servers_;
}

DescriptorBudget::Figures DescriptorBudget::figures_locked() const {
  // With a limit of 1024 and two servers, 128 + 2 * 8 = 144 are set aside and the room is 880; 220
  // of it is the list service's own, which leaves sites 660.
  const std::uint64_t reserve = std::min(kProcessReserve, limit_ / 4);
  const std::uint64_t set_aside = reserve + servers_ * kPerServer;
  Figures figures;
  figures.room = limit_ > set_aside ? limit_ - set_aside : 0;
  figures.list_only = figures.room / kListShare;
  figures.list_used = list_used_;
  figures.sites_used = sites_used_;
  return figures;
}

DescriptorBudget::Figures DescriptorBudget::figures() const {
  std::lock_guard lock(mutex_);
  return figures_locked();
}

bool DescriptorBudget::has_room_locked(ServiceKind kind, std::uint64_t units) const {
  const Figures f = figures_locked();
  const std::uint64_t used = f.list_used + f.sites_used;
  // take may have pushed the use above the room, so the sum is compared: room - used would wrap
  // around.
  if (used + units > f.room) return false;
  return kind == ServiceKind::List || f.sites_used + units <= f.room - f.list_only;
}

bool DescriptorBudget::has_room(ServiceKind kind, std::uint64_t units) const {
  std::lock_guard lock(mutex_);
  return has_room_locked(kind, units);
}

bool DescriptorBudget::try_take(ServiceKind kind, std::uint64_t units) {
  std::lock_guard lock(mutex_);
  // Check and taking share one lock, or two threads could both get the last unit.
  if (!has_room_locked(kind, units)) return false;
  (kind == ServiceKind::List ? list_used_ : sites_used_) += units;
  return true;
}

void DescriptorBudget::take(ServiceKind kind, std::uint64_t units) {
  std::lock_guard lock(mutex_);
  (kind == ServiceKind::List ? list_used_ : sites_used_) += units;
}

void DescriptorBudget::give(ServiceKind kind, std::uint64_t units) {
  std::lock_guard lock(mutex_);
  std::uint64_t& used = kind == ServiceKind::List ? list_used_ : sites_used_;
  // Stops at 0, since the unsigned count would wrap.
  used -= std::min(used, units);
}

DescriptorHold DescriptorHold::take(DescriptorBudget& budget, ServiceKind kind, std::uint64_t units) {
  budget.take(kind, units);
  return DescriptorHold(budget, kind, units);
}

DescriptorHold DescriptorHold::try_take(DescriptorBudget& budget, ServiceKind kind, std::uint64_t units) {
  if (!budget.try_take(kind, units)) return {};
  return DescriptorHold(budget, kind, units);
}

DescriptorHold::DescriptorHold(DescriptorHold&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), kind_(other.kind_), units_(other.units_) {}

DescriptorHold& DescriptorHold::operator=(DescriptorHold&& other) noexcept {
  if (this != &other) {
    // The units held so far go back first, or they would stay counted for good.
    release();
    budget_ = std::exchange(other.budget_, nullptr);
    kind_ = other.kind_;
    units_ = other.units_;
  }
  return *this;
}

void DescriptorHold::release() {
  // budget_ is cleared as the units go back, so a second release, such as the destructor's, does
  // nothing.
  if (budget_ != nullptr) std::exchange(budget_, nullptr)->give(kind_, units_);
}

}  // namespace qlws
