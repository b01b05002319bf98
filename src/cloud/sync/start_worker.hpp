// Starting a cloud worker on a detached thread. The worker gets its own
// copies of every argument, so nothing it uses belongs to the UI thread. It
// counts as background work (common/background_work.hpp), which the program
// waits for before it ends.
#pragma once

#include <functional>
#include <utility>

#include "common/result.hpp"

namespace qlws {

// Runs `job` on a new detached thread, counted as background work; fails
// only when no thread can be made.
[[nodiscard]] Status start_detached(std::function<void()> job);

// start_worker(sync_all, settings, program_dir, list_dir, sender): the worker
// is called with copies of the arguments on a thread of its own.
template <class Worker, class... Args>
[[nodiscard]] Status start_worker(Worker worker, Args... args) {
  return start_detached([worker, ... args = std::move(args)] { worker(args...); });
}

}  // namespace qlws
