/*
 * Alternates between one background run and one scheduled time. poll() takes a finished outcome
 * and sets next_run_ from it; a later poll() that finds that time reached starts the next run.
 * While a run is under way, next_run_ is empty.
 */
#include "main/address/address_watch.hpp"

#include "platform/thread_name.hpp"

namespace qlws {

AddressWatch::AddressWatch(Discover discover, Intervals intervals, Clock now)
    : discover_(std::move(discover)), intervals_(intervals), now_(std::move(now)) {}

AddressWatch::~AddressWatch() {
  if (cancel_) cancel_->cancel();
  run_.wait();
}

void AddressWatch::start() {
  if (!run_.busy()) run_now();
}

void AddressWatch::run_now() {
  next_run_.reset();
  // A cancel stays cancelled: every run has one of its own.
  cancel_ = std::make_shared<HttpCancel>();
  run_.start([discover = discover_, cancel = cancel_] {
    set_current_thread_name("address-watch");
    return discover(*cancel);
  });
}

std::optional<DiscoveryRun> AddressWatch::poll() {
  if (run_.busy()) {
    auto found = run_.take();
    if (!found) return std::nullopt;
    next_run_ = now_() + (*found ? intervals_.after_success : intervals_.after_failure);
    return DiscoveryRun{std::move(*found)};
  }
  // Empty before start(), so polling alone does not begin the first run.
  if (next_run_ && now_() >= *next_run_) run_now();
  return std::nullopt;
}

}  // namespace qlws
