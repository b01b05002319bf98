// The window program's tick under a busy list service: a feeder thread sends
// what 10,000 requests a second produce (one log line and one visit each,
// 3,000 of each per 300 ms tick) for a while; the window applies them on its
// ticks and paints. Prints the tick time (p50, p99, max) and the process's
// memory at the start and the end. The third argument feeds only "lines" or
// only "visits" (default "both"). Run by bench/log_panel/run; not a test.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "main/app/startup.hpp"
#include "main/win32/toolkit.hpp"
#include "main/win32/window_program.hpp"

namespace {

using namespace qlws;
using Clock = std::chrono::steady_clock;

constexpr int kRequestsPerSecond = 10'000;
constexpr auto kTick = std::chrono::milliseconds(300);

struct Memory {
  double private_mb, working_set_mb;
};

Memory memory_now() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof counters);
  return {counters.PrivateUsage / 1048576.0, counters.WorkingSetSize / 1048576.0};
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void pump() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path dir = argv[1];
  const int seconds = argc > 2 ? _wtoi(argv[2]) : 60;
  const std::wstring feed = argc > 3 ? argv[3] : L"both";
  if (!win::init_toolkit()) return 1;
  auto paths = prepare_directories(dir);
  if (!paths) return 1;
  AppOptions options;
  options.discover_address = [](HttpCancel&) { return std::optional<std::string>("203.0.113.7"); };
  win::WindowProgram program(*paths, load_startup_config(*paths), options);
  if (!program.start()) return 1;
  // The bench runs the ticks itself, to time each one.
  program.window().unbind();
  App& app = program.app();
  pump();
  const Memory at_start = memory_now();

  std::atomic<bool> stop{false};
  ServiceEventSender sender = app.log_sender();
  std::thread feeder([&] {
    const int per_tick = kRequestsPerSecond * static_cast<int>(kTick.count()) / 1000;
    auto next = Clock::now();
    std::uint64_t n = 0;
    while (!stop.load()) {
      for (int i = 0; i < per_tick; ++i, ++n) {
        if (feed != L"visits") sender.send(ServiceLogLine{"[列表] 198.51.100." + std::to_string(n % 250) +
                                       " servers.txt /servers.txt 200 #" + std::to_string(n),
                                   LogLevel::Info});
        if (feed != L"lines") sender.send(ServiceVisit{ServiceId::list(), "servers.txt"});
      }
      next += kTick;
      std::this_thread::sleep_until(next);
    }
  });

  std::vector<double> ticks, paints;
  std::vector<Memory> samples;  // every ten seconds
  Memory peak = at_start;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  auto next_tick = Clock::now() + kTick;
  while (Clock::now() < end) {
    std::this_thread::sleep_until(next_tick);
    next_tick += kTick;
    const auto started = Clock::now();
    app.tick();
    const auto applied = Clock::now();
    pump();  // paints what the tick changed
    ticks.push_back(std::chrono::duration<double, std::milli>(applied - started).count());
    paints.push_back(std::chrono::duration<double, std::milli>(Clock::now() - applied).count());
    const Memory now = memory_now();
    if (ticks.size() % 33 == 0) samples.push_back(now);
    peak.private_mb = std::max(peak.private_mb, now.private_mb);
    peak.working_set_mb = std::max(peak.working_set_mb, now.working_set_mb);
  }
  stop = true;
  feeder.join();
  const Memory at_end = memory_now();
  std::printf("ticks %zu, %d lines and %d visits per tick, %d s\n", ticks.size(),
              kRequestsPerSecond * static_cast<int>(kTick.count()) / 1000,
              kRequestsPerSecond * static_cast<int>(kTick.count()) / 1000, seconds);
  std::printf("tick (events applied, log panel updated): p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
              percentile(ticks, 0.5), percentile(ticks, 0.99), percentile(ticks, 1.0));
  std::printf("painting after the tick: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", percentile(paints, 0.5),
              percentile(paints, 0.99), percentile(paints, 1.0));
  std::printf("memory, working set: start %.1f MB, end %.1f MB, peak %.1f MB\n", at_start.working_set_mb,
              at_end.working_set_mb, peak.working_set_mb);
  std::printf("working set every 10 s:");
  for (const Memory& m : samples) std::printf(" %.1f", m.working_set_mb);
  std::printf(" MB\n");
  std::printf("log entries kept %zu, panel characters %zu\n", app.log().entry_count(), app.log().length());
  std::fflush(stdout);
  program.shut_down();
  return 0;
}
