// The traffic statistics of the running program: per service a shard with a
// lock of its own, so that the serving threads (one per service) never wait
// for each other, and the UI thread reads a report while they count.
//
// Threads: a serving thread takes its service's shard once (service()) and
// calls record() for every answered request and connections_now() whenever
// a connection opens; that takes only the shard's lock, for a few counter
// updates. Everything else may be called from any thread, and is meant for
// the UI thread: it takes the lock of the map of shards, then (never at the
// same time as another) the lock of one shard.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/guarded.hpp"
#include "common/names/visit_key.hpp"
#include "main/http/service_id.hpp"
#include "main/traffic/request_record.hpp"
#include "main/traffic/stats/service_figures.hpp"
#include "main/traffic/stats/stats_report.hpp"
#include "main/traffic/stats/stats_subject.hpp"

namespace qlws {

// One service's shard.
class ServiceStats {
 public:
  explicit ServiceStats(ServiceId id) : figures_(std::move(id)) {}

  // Serving thread: one answered request (the list service also counts it
  // for RequestRecord::visit's file).
  void record(const RequestRecord& request);
  // Serving thread: `open` connections are open at once now (called when
  // one opens); the hour's and the day's peaks keep the largest.
  void connections_now(std::uint32_t open, std::int64_t unix_seconds);

  // A copy of the figures, and their replacement (the statistics file).
  ServiceFigures copy() const;
  void replace(ServiceFigures figures);
  std::int64_t last_request() const;

 private:
  friend class TrafficStats;
  template <class F>
  decltype(auto) with(F&& f) {
    return figures_.with(std::forward<F>(f));
  }
  template <class F>
  decltype(auto) with(F&& f) const {
    return figures_.with(std::forward<F>(f));
  }

  Guarded<ServiceFigures> figures_;
};

class TrafficStats {
 public:
  TrafficStats() = default;
  TrafficStats(const TrafficStats&) = delete;
  TrafficStats& operator=(const TrafficStats&) = delete;

  // The shard of `service`, made when new (at kMaxStatsServices the site
  // requested least recently is dropped for it). A serving thread keeps it
  // for its run; a shard dropped meanwhile (forget_site) counts on unseen.
  std::shared_ptr<ServiceStats> service(const ServiceId& service);
  // The same in one call, for a caller without a shard at hand.
  void record(const ServiceId& service, const RequestRecord& request);
  void connections_now(const ServiceId& service, std::uint32_t open, std::int64_t unix_seconds);

  // The operator renamed or deleted a list file: its figures move to the new
  // key (replacing any there) or are dropped, as the visit counters do.
  void rename_file(const VisitKey& old_key, const VisitKey& new_key);
  void forget_file(const VisitKey& key);
  // The operator deleted a site.
  void forget_site(std::string_view site);

  // Every subject counted: the list service and its files (by key), then
  // the sites by name.
  std::vector<StatsSubject> subjects() const;
  // The report of `subject` at `now_unix_seconds`, titled stats_title(). A
  // subject not counted has a report of zeros (counting_since 0).
  StatsReport report(const StatsSubject& subject, std::int64_t now_unix_seconds) const;

  // Copies of every shard's figures (one shard locked at a time), and the
  // figures read from the file put in place: restore() is for start-up,
  // before the services serve; it replaces what the services it names have.
  std::vector<ServiceFigures> snapshot() const;
  void restore(std::vector<ServiceFigures> services);

 private:
  using ShardMap = std::map<std::string, std::shared_ptr<ServiceStats>>;
  std::shared_ptr<ServiceStats> find(const ServiceId& service) const;
  // The shards at this moment, in the map's order; taken so that no shard is
  // locked while the map is.
  std::vector<std::shared_ptr<ServiceStats>> shard_list() const;

  Guarded<ShardMap> shards_;  // by shard_key(): the list service first, then sites by name
};

}  // namespace qlws
