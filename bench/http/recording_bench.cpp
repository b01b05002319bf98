// The serving side of the program alone, for bench/http/run --recording: the
// list service and one site started with start_serving as the program starts
// them, with no traffic sink or with one that only counts, so that the cost
// of making and handing over each request's record can be measured against
// the same program without it. The main thread stands for the UI thread: it
// takes the traffic batches every 300 ms (at once when a batch fills up) and
// writes their lines to stdout, as the headless edition does. Runs until
// SIGTERM or SIGINT. Not part of the program or its tests.
//
//   qlws_recording_bench <list-root> <list-port> <site-root> <site-port> none|count
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "main/http/server_handle.hpp"

namespace {

std::atomic<bool> stopping{false};

extern "C" void on_stop_signal(int) { stopping.store(true); }

// Counts what it is handed, and reads what a real sink would read.
class CountingSink final : public qlws::TrafficSink {
 public:
  void request_answered(const qlws::RequestRecord& record) override {
    ++records_;
    bytes_ += record.body_bytes;
  }
  void connections_open(std::size_t open, std::int64_t) override {
    if (open > peak_) peak_ = open;
  }
  std::uint64_t records() const { return records_; }
  std::size_t peak() const { return peak_; }

 private:
  std::uint64_t records_ = 0;
  std::uint64_t bytes_ = 0;
  std::size_t peak_ = 0;
};

struct Wake {
  std::mutex mutex;
  std::condition_variable signal;
  bool woken = false;
};

void write_traffic(qlws::Channel<qlws::ServiceEvent>& channel) {
  for (auto& event : channel.drain()) {
    auto* traffic = std::get_if<qlws::ServiceTraffic>(&event);
    if (traffic == nullptr) continue;
    traffic->batch->take(
        [](qlws::LogLevel, std::string_view line) {
          std::fwrite(line.data(), 1, line.size(), stdout);
          std::fputc('\n', stdout);
        },
        [](std::string_view, std::uint64_t) {});
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 || (std::string_view(argv[5]) != "none" && std::string_view(argv[5]) != "count")) {
    std::fprintf(stderr, "usage: qlws_recording_bench <list-root> <list-port> <site-root> <site-port> none|count\n");
    return 2;
  }
  std::signal(SIGTERM, on_stop_signal);
  std::signal(SIGINT, on_stop_signal);
  const bool counting = std::string_view(argv[5]) == "count";
  const auto list_sink = counting ? std::make_shared<CountingSink>() : nullptr;
  const auto site_sink = counting ? std::make_shared<CountingSink>() : nullptr;

  qlws::Channel<qlws::ServiceEvent> channel;
  auto wake = std::make_shared<Wake>();
  const qlws::UiWake wake_ui = [wake] {
    {
      const std::lock_guard lock(wake->mutex);
      wake->woken = true;
    }
    wake->signal.notify_one();
  };
  auto list = qlws::start_serving(qlws::ServiceId::list(), argv[1], static_cast<std::uint16_t>(std::atoi(argv[2])),
                                  channel.sender(), wake_ui, {}, qlws::default_bind_pause, list_sink);
  auto site = qlws::start_serving(qlws::ServiceId::site_named("demo"), argv[3],
                                  static_cast<std::uint16_t>(std::atoi(argv[4])), channel.sender(), wake_ui, {},
                                  qlws::default_bind_pause, site_sink);
  if (!list || !site) {
    std::fprintf(stderr, "start failed: %s\n", (!list ? list.error() : site.error()).c_str());
    return 1;
  }
  while (!stopping.load()) {
    std::unique_lock lock(wake->mutex);
    wake->signal.wait_for(lock, std::chrono::milliseconds(300), [&] { return wake->woken; });
    wake->woken = false;
    lock.unlock();
    write_traffic(channel);
  }
  qlws::stop_service(*list);
  qlws::stop_service(*site);
  write_traffic(channel);
  if (counting) {
    std::fprintf(stderr, "records: list %llu (peak %zu connections), site %llu (peak %zu)\n",
                 static_cast<unsigned long long>(list_sink->records()), list_sink->peak(),
                 static_cast<unsigned long long>(site_sink->records()), site_sink->peak());
  }
  return 0;
}
