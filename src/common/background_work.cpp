/*
 * Keeps one process-wide count of live BackgroundWork objects beside a stop flag; each destructor
 * lowers the count and wakes finish_background_work(), which sleeps until it reaches zero or time
 * runs out.
 */
#include "common/background_work.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace qlws {

namespace {

struct Registry {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t running = 0;
  std::atomic<bool> stop{false};
};

// Never destroyed: a worker that outlives every wait must still find it.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

}  // namespace

BackgroundWork::BackgroundWork() {
  std::lock_guard lock(registry().mutex);
  ++registry().running;
}

BackgroundWork::~BackgroundWork() {
  Registry& r = registry();
  // The count changes under the mutex, so a waiter cannot read it as nonzero and then miss the
  // wake-up before it sleeps.
  std::lock_guard lock(r.mutex);
  --r.running;
  r.ended.notify_all();
}

bool background_stop_requested() { return registry().stop.load(); }

bool finish_background_work(std::chrono::milliseconds limit) {
  Registry& r = registry();
  r.stop = true;
  bool all_ended = false;
  {
    std::unique_lock lock(r.mutex);
    // The count is tested before sleeping, so with no workers this returns true at once.
    all_ended = r.ended.wait_for(lock, limit, [&] { return r.running == 0; });
  }
  r.stop = false;
  return all_ended;
}

}  // namespace qlws
