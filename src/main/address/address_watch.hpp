// Public address discovery in the background. A run asks the address
// services on a worker thread of its own; the UI thread takes its outcome on
// the tick and then schedules the next run: soon after a run that found
// nothing (the network may come up later), seldom after one that found the
// address (to notice when it changes). Nothing of start-up waits for it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/background_call.hpp"
#include "platform/https_client.hpp"

namespace qlws {

inline constexpr std::chrono::milliseconds kAddressRetryInterval = std::chrono::minutes(5);
inline constexpr std::chrono::milliseconds kAddressRecheckInterval = std::chrono::minutes(30);

// What one run gave: the public address, or nothing when no service answered
// usefully.
struct DiscoveryRun {
  std::optional<std::string> address;
};

class AddressWatch {
 public:
  // Blocking; runs on the worker thread. `cancel` ends it early at exit.
  using Discover = std::function<std::optional<std::string>(HttpCancel& cancel)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  struct Intervals {
    std::chrono::milliseconds after_failure = kAddressRetryInterval;
    std::chrono::milliseconds after_success = kAddressRecheckInterval;
  };

  AddressWatch(Discover discover, Intervals intervals, Clock now);
  // Cancels a run in progress and waits for it to end.
  ~AddressWatch();
  AddressWatch(const AddressWatch&) = delete;
  AddressWatch& operator=(const AddressWatch&) = delete;

  // The first run, at once.
  void start();
  // On the UI thread's tick: the outcome of a run that has ended (the next
  // one is then scheduled); a run that is due is started.
  std::optional<DiscoveryRun> poll();
  // A run has started and its outcome has not been taken yet.
  bool running() const { return run_.busy(); }

 private:
  void run_now();

  Discover discover_;
  Intervals intervals_;
  Clock now_;
  std::shared_ptr<HttpCancel> cancel_;
  BackgroundCall<std::optional<std::string>> run_;
  std::optional<std::chrono::steady_clock::time_point> next_run_;
};

}  // namespace qlws
