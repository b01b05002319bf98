// The headless edition's UI tick under 10,000 requests a second, without the
// network: the traffic of one busy list service (a request line and a visit
// per request, 3,000 of each per 300 ms tick) is put into a traffic batch the
// way the serving thread does it, and the App applies it on its tick with
// the console front end writing the log to a file. Run by bench/ui_tick/run;
// not a test.
//
//   qlws_ui_tick_bench <dir> <ticks> <lines|visits|both> <paced|counted>
//
// paced: ticks every 300 ms on the real clock; prints the wall time of each
// tick (p50, p99, max). counted: ticks back to back while a clock of the
// bench's own moves 300 ms a tick, so that the same ticks save config.json
// on every run (for callgrind, which counts the instructions of App::tick).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "main/app/app.hpp"
#include "main/app/startup.hpp"
#include "main/console/console_ui.hpp"
#include "main/http/service_event.hpp"
#include "main/http/traffic_batch.hpp"

namespace {

using namespace qlws;
using Clock = std::chrono::steady_clock;

constexpr int kRequestsPerSecond = 10'000;
constexpr auto kTick = std::chrono::milliseconds(300);
constexpr int kPerTick = kRequestsPerSecond * static_cast<int>(kTick.count()) / 1000;

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// What the serving thread adds for one tick's requests.
void feed(TrafficBatch& batch, const ServiceEventSender& sender, std::string_view what, std::uint64_t& n,
          const std::shared_ptr<TrafficBatch>& shared) {
  std::string line;
  for (int i = 0; i < kPerTick; ++i, ++n) {
    line = "[列表] 198.51.100." + std::to_string(n % 250) + ":" + std::to_string(40000 + n % 20000) +
           " 请求 list.txt（/list.txt），返回 200";
    const bool lines = what != "visits";
    const bool visits = what != "lines";
    const auto added = batch.add(lines ? std::optional(LogLevel::Info) : std::nullopt, line,
                                 visits ? std::optional<std::string_view>("list.txt") : std::nullopt);
    if (added == TrafficBatch::Added::first) sender.send(ServiceTraffic{shared});
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <dir> <ticks> <lines|visits|both> <paced|counted>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const int ticks = std::atoi(argv[2]);
  const std::string_view what = argv[3];
  const bool paced = std::string_view(argv[4]) == "paced";

  auto paths = prepare_directories(dir);
  if (!paths) return 1;
  std::ofstream(paths->list_dir / "list.txt") << "server1=game1.example.net:7000|区服1|推荐\n";
  std::ofstream log_file(dir / "program.log", std::ios::binary);

  // The clock of the visit counts' save interval: the real one when paced.
  Clock::time_point bench_now = Clock::now();
  AppOptions options;
  options.discover_address = [](HttpCancel&) { return std::optional<std::string>("203.0.113.7"); };
  if (!paced) options.steady_now = [&bench_now] { return bench_now; };

  ConsoleUi ui(log_file, nullptr, ConsoleOptions{false, false});
  App app(ui, *paths, load_startup_config(*paths), options);
  app.write_startup_lines();
  app.refresh_views();
  app.tick();

  auto batch = std::make_shared<TrafficBatch>(ServiceId::list());
  const ServiceEventSender sender = app.log_sender();
  std::uint64_t n = 0;
  std::vector<double> times;
  // A tick that saved leaves config.json with another time or size.
  const auto config_identity = [&] {
    std::error_code ec;
    const auto file = dir / "config.json";
    return std::pair{std::filesystem::last_write_time(file, ec), std::filesystem::file_size(file, ec)};
  };
  int saves = 0;
  auto next_tick = Clock::now() + kTick;
  for (int i = 0; i < ticks; ++i) {
    feed(*batch, sender, what, n, batch);
    if (paced) {
      std::this_thread::sleep_until(next_tick);
      next_tick += kTick;
    } else {
      bench_now += kTick;
    }
    const auto before = config_identity();
    const auto started = Clock::now();
    app.tick();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    if (config_identity() != before) ++saves;
  }
  app.exit_program();

  std::printf("ticks %d, %d %s per tick\n", ticks, kPerTick,
              what == "both" ? "request lines and visits" : (what == "lines" ? "request lines" : "visits"));
  std::printf("config.json saved on %d of %d ticks\n", saves, ticks);
  if (paced) {
    std::printf("tick (wall clock): p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(times, 0.5),
                percentile(times, 0.99), percentile(times, 1.0));
  }
  const auto& counts = app.state().config.visit_counts;
  const auto counted = counts.find("list.txt");
  std::printf("log entries kept %zu, visits counted %llu\n", app.log().entry_count(),
              static_cast<unsigned long long>(counted == counts.end() ? 0 : counted->second));
  return 0;
}
