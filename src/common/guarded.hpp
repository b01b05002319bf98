// A value together with the mutex that guards it. The value is reached only
// through a lock (lock() for a few statements, with() for one call, wait()
// for a condition another thread brings about), so what a mutex guards is
// said by the type and no access can forget the lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <utility>

namespace qlws {

template <class T>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // The value while the lock is held.
  template <class Value>
  class Locked {
   public:
    Locked(std::mutex& mutex, Value& value) : lock_(mutex), value_(value) {}
    Locked(std::unique_lock<std::mutex> lock, Value& value) : lock_(std::move(lock)), value_(value) {}
    Value* operator->() const { return &value_; }
    Value& operator*() const { return value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    Value& value_;
  };

  Locked<T> lock() { return {mutex_, value_}; }
  Locked<const T> lock() const { return {mutex_, value_}; }

  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  template <class F>
  decltype(auto) with(F&& f) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(static_cast<const T&>(value_));
  }

  // The value locked once `done(value)` holds; `changed` is what the threads
  // that change it notify.
  template <class Done>
  Locked<T> wait(std::condition_variable_any& changed, Done&& done) {
    std::unique_lock lock(mutex_);
    changed.wait(lock, [&] { return done(value_); });
    return {std::move(lock), value_};
  }
  // The same, and also once `timeout` has passed or a stop is requested.
  template <class Rep, class Period, class Done>
  Locked<T> wait_for(std::condition_variable_any& changed, std::stop_token stop,
                     std::chrono::duration<Rep, Period> timeout, Done&& done) {
    std::unique_lock lock(mutex_);
    changed.wait_for(lock, std::move(stop), timeout, [&] { return done(value_); });
    return {std::move(lock), value_};
  }

 private:
  mutable std::mutex mutex_;
  T value_;
};

}  // namespace qlws
