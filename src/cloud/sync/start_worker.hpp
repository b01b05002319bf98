// Starting a cloud worker on a detached thread. The worker gets its own
// copies of every argument, so nothing it uses belongs to the UI thread. It
// counts as background work (common/background_work.hpp), which the program
// waits for before it ends.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "common/result.hpp"

namespace qlws {

// Runs `job` on a new detached thread named `name`, counted as background
// work; fails only when no thread can be made.
[[nodiscard]] Status start_detached(std::string name, std::function<void()> job);

// start_worker("cloud-sync", sync_all, settings, program_dir, list_dir,
// sender): the worker is called with copies of the arguments on a thread of
// its own, named for debuggers and process viewers.
template <class Worker, class... Args>
[[nodiscard]] Status start_worker(std::string name, Worker worker, Args... args) {
  return start_detached(std::move(name), [worker, ... args = std::move(args)] { worker(args...); });
}

}  // namespace qlws
