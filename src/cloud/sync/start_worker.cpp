// The one place that makes worker threads.
#include "cloud/sync/start_worker.hpp"

#include <system_error>
#include <memory>
#include <thread>

#include "common/background_work.hpp"

namespace qlws {

Status start_detached(std::function<void()> job) {
  try {
    // Counted from before the thread exists until its job has returned.
    auto counted = std::make_shared<BackgroundWork>();
    std::thread([job = std::move(job), counted]() mutable {
      job();
      counted.reset();
    }).detach();
  } catch (const std::system_error& e) {
    return fail(std::string("无法启动后台线程：") + e.what());
  }
  return {};
}

}  // namespace qlws
