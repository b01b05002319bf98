// The one place that makes worker threads.
#include "cloud/sync/start_worker.hpp"

#include <system_error>
#include <thread>

namespace qlws {

Status start_detached(std::function<void()> job) {
  try {
    std::thread(std::move(job)).detach();
  } catch (const std::system_error& e) {
    return fail(std::string("无法启动后台线程：") + e.what());
  }
  return {};
}

}  // namespace qlws
