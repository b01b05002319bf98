// Channel<T>: an unbounded queue with many senders and one receiver. Workers
// report to the UI thread only through one of these; the receiver empties it on
// every tick. A message sent after the receiver is gone is dropped.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qlws {

template <class T>
class Channel {
  struct Shared {
    std::mutex mutex;
    std::deque<T> items;
    bool receiver_alive = true;
  };

 public:
  class Sender {
   public:
    Sender() = default;
    // False when the receiving side no longer exists; the message is dropped.
    bool send(T item) const {
      if (!shared_) return false;
      std::lock_guard lock(shared_->mutex);
      if (!shared_->receiver_alive) return false;
      shared_->items.push_back(std::move(item));
      return true;
    }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
  };

  Channel() : shared_(std::make_shared<Shared>()) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel() {
    std::lock_guard lock(shared_->mutex);
    shared_->receiver_alive = false;
    shared_->items.clear();
  }

  Sender sender() const { return Sender(shared_); }

  std::optional<T> try_receive() {
    std::lock_guard lock(shared_->mutex);
    if (shared_->items.empty()) return std::nullopt;
    T item = std::move(shared_->items.front());
    shared_->items.pop_front();
    return item;
  }

  // Takes every queued message at once, in the order sent.
  std::deque<T> drain() {
    std::deque<T> taken;
    std::lock_guard lock(shared_->mutex);
    taken.swap(shared_->items);
    return taken;
  }

  // Discards every queued message.
  void clear() {
    std::lock_guard lock(shared_->mutex);
    shared_->items.clear();
  }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace qlws
