// The one place that makes worker threads.
#include "cloud/sync/start_worker.hpp"

#include <system_error>
#include <memory>
#include <thread>

#include "common/background_work.hpp"
#include "platform/thread_name.hpp"

namespace qlws {

Status start_detached(std::string name, std::function<void()> job) {
  try {
    // Counted from before the thread exists until its job has returned.
    auto counted = std::make_shared<BackgroundWork>();
    std::thread([name = std::move(name), job = std::move(job), counted]() mutable {
      set_current_thread_name(name);
      job();
      counted.reset();
    }).detach();
  } catch (const std::system_error& e) {
    return fail(std::string("无法启动后台线程：") + e.what());
  }
  return {};
}

}  // namespace qlws
