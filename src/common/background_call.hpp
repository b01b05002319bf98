// BackgroundCall<T>: one function run on a thread of its own, its result
// kept until the thread that started it takes it. The UI thread uses it for
// the checks that may wait on the network (public address, update), so that
// nothing of start-up waits for them; the worker gets copies of what it needs
// and touches nothing else.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace qlws {

template <class T>
class BackgroundCall {
 public:
  BackgroundCall() = default;
  // Waits for a call still running: whoever started it ends it first
  // (through its own cancel) when it must not wait long.
  ~BackgroundCall() { wait(); }
  BackgroundCall(const BackgroundCall&) = delete;
  BackgroundCall& operator=(const BackgroundCall&) = delete;

  // Runs `call` on a new thread. A result not yet taken is dropped.
  void start(std::function<T()> call) {
    wait();
    auto slot = std::make_shared<Slot>();
    slot_ = slot;
    thread_ = std::thread([slot, call = std::move(call)] {
      T result = call();
      std::lock_guard lock(slot->mutex);
      slot->result = std::move(result);
    });
  }

  // Started, and its result not taken yet.
  bool busy() const { return slot_ != nullptr; }

  // The result once the call has ended; nothing while it runs or when none
  // was started.
  std::optional<T> take() {
    if (!slot_) return std::nullopt;
    std::optional<T> result;
    {
      std::lock_guard lock(slot_->mutex);
      result.swap(slot_->result);
    }
    if (!result) return std::nullopt;
    wait();
    slot_.reset();
    return result;
  }

  void wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<T> result;
  };
  std::shared_ptr<Slot> slot_;
  std::thread thread_;
};

}  // namespace qlws
