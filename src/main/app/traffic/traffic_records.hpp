// What the run keeps of its traffic beside the visit counters: the access
// log files (every request, written by a thread of their own) and the
// traffic statistics (counted on the serving threads, kept across restarts
// in 访问统计.json). The App's part for both: made at start, asked for
// reports, told of renamed and deleted files and sites, saved with the visit
// counts, stopped after the services. UI thread, but for what the serving
// threads are handed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/names/visit_key.hpp"
#include "common/result.hpp"
#include "main/http/service_id.hpp"
#include "main/log/log_level.hpp"
#include "main/traffic/access_log/access_log.hpp"
#include "main/traffic/stats/stats_file.hpp"
#include "main/traffic/stats/traffic_stats.hpp"
#include "main/traffic/traffic_sink.hpp"

namespace qlws {

class TrafficRecords {
 public:
  struct Options {
    std::filesystem::path program_dir;
    int access_log_days = kDefaultAccessLogDays;
    // The access log's warnings and recovery lines, from its thread.
    AccessLogReport report;
    // Unix seconds now; empty: the system clock.
    std::function<std::int64_t()> clock;
  };

  // Reads 访问统计.json; what went wrong with it is take_warning()'s. Its
  // end stops the access log's thread after that wrote what it holds: the
  // serving threads must have stopped before.
  explicit TrafficRecords(Options options);
  TrafficRecords(const TrafficRecords&) = delete;
  TrafficRecords& operator=(const TrafficRecords&) = delete;

  std::optional<std::string> take_warning() { return std::exchange(load_warning_, std::nullopt); }

  std::vector<StatsSubject> subjects() const { return stats_.subjects(); }
  StatsReport report(const StatsSubject& subject) const { return stats_.report(subject, now()); }

  // The operator renamed or deleted a list file, or deleted a site.
  void rename_file(const VisitKey& old_key, const VisitKey& new_key) { stats_.rename_file(old_key, new_key); }
  void forget_file(const VisitKey& key) { stats_.forget_file(key); }
  void forget_site(const std::string& site) { stats_.forget_site(site); }

  // What a run of `service` on `port` hands its traffic to: its serving
  // thread's alone.
  std::shared_ptr<TrafficSink> sink_for(const ServiceId& service, std::uint16_t port);
  // Requests were counted since the last save, and `interval` has passed
  // since it at `now`.
  bool save_due(std::chrono::steady_clock::time_point now, std::chrono::milliseconds interval) const;
  // Writes the statistics to their file when anything was counted since the
  // last save; the line to log when that fails for the first time in a run
  // of failures, or works again after one.
  std::optional<ToldLine> save(std::chrono::steady_clock::time_point now);

 private:
  std::int64_t now() const;

  Options options_;
  TrafficStats stats_;
  TrafficStatsFile file_;
  std::optional<std::string> load_warning_;
  bool save_failing_ = false;
  std::atomic<std::uint64_t> requests_{0};
  std::uint64_t saved_requests_ = 0;  // requests_ when the last save began
  std::optional<std::chrono::steady_clock::time_point> saved_at_;
  AccessLog access_log_;
};

}  // namespace qlws
