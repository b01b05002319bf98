#include "support/child_process.hpp"

#include <condition_variable>
#include <mutex>

#include "common/paths.hpp"

namespace qlws::test {

struct ChildProcess::Shared {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::string output;
};

std::shared_ptr<ChildProcess::Shared> ChildProcess::make_shared_state() {
  return std::make_shared<Shared>();
}

void ChildProcess::append_output(std::string_view bytes) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->output += bytes;
  }
  shared_->changed.notify_all();
}

std::string ChildProcess::output() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->output;
}

bool ChildProcess::wait_for_output(std::string_view text, std::chrono::milliseconds limit) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, limit,
                                   [&] { return shared_->output.find(text) != std::string::npos; });
}

std::filesystem::path program_under_test() {
#ifdef _WIN32
  // The build hands over a Unix path; Wine maps the Unix root to drive Z:.
  std::string unix_path = QLWS_PROGRAM_PATH;
  std::string dos = "Z:" + unix_path;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return path_from_utf8(dos);
#else
  return path_from_utf8(QLWS_PROGRAM_PATH);
#endif
}

}  // namespace qlws::test
