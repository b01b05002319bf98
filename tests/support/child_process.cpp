/*
 * Collects a child process's output in a state guarded by one mutex and lets tests wait for a text
 * in it or pause whoever calls wait_while_held(). It also turns the build's program paths into
 * paths for the host.
 */
#include "support/child_process.hpp"

#include <condition_variable>
#include <mutex>

#include "common/paths.hpp"

namespace qlws::test {

struct ChildProcess::Shared {
  mutable std::mutex mutex;
  // Signals both new output and a change of `held`, so notifiers wake all waiters and each checks
  // its own condition again.
  mutable std::condition_variable changed;
  std::string output;
  bool held = false;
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

void ChildProcess::hold_output(bool held) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->held = held;
  }
  shared_->changed.notify_all();
}

void ChildProcess::wait_while_held() const {
  std::unique_lock lock(shared_->mutex);
  // There is no time limit: the caller stays blocked until hold_output(false) is called.
  shared_->changed.wait(lock, [&] { return !shared_->held; });
}

std::string ChildProcess::output() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->output;
}

bool ChildProcess::wait_for_output(std::string_view text, std::chrono::milliseconds limit) const {
  std::unique_lock lock(shared_->mutex);
  // Searches all output so far, so text that came before the call counts and returns at once.
  return shared_->changed.wait_for(lock, limit,
                                   [&] { return shared_->output.find(text) != std::string::npos; });
}

namespace {

// The build hands over a Unix path; under Wine the Unix root is drive Z:.
std::filesystem::path built_program(const std::string& unix_path) {
#ifdef _WIN32
  // For example, `/build/app` becomes `Z:\build\app`.
  std::string dos = "Z:" + unix_path;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return path_from_utf8(dos);
#else
  return path_from_utf8(unix_path);
#endif
}

}  // namespace

std::filesystem::path program_under_test() { return built_program(QLWS_PROGRAM_PATH); }

std::filesystem::path console_test_build() { return built_program(QLWS_CONSOLE_TEST_BUILD_PATH); }

std::filesystem::path save_loop_program() { return built_program(QLWS_SAVE_LOOP_PATH); }

}  // namespace qlws::test
