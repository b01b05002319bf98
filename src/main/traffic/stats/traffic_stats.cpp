/*
 * Keeps one separately locked shard of figures per service and routes counting, reading and upkeep
 * to it. Counting calls go through service(), which makes a missing shard; reports and file
 * changes go through find(), which does not, so asking about an unknown service leaves no trace.
 * Walks over all services first copy the shard pointers under the map's lock and then lock the
 * shards one by one. Shared ownership keeps a shard alive for whoever holds it, even after it has
 * left the map.
 */
#include "main/traffic/stats/traffic_stats.hpp"

#include <algorithm>

#include "main/traffic/stats/client_hash.hpp"

namespace qlws {

namespace {

// The list service sorts first: no site key is empty.
std::string shard_key(const ServiceId& service) { return service.is_list() ? std::string() : "site:" + service.site; }

// The site shard to drop for a new one: requested least recently.
void drop_least_recent_site(std::map<std::string, std::shared_ptr<ServiceStats>>& shards) {
  // Called with the map locked, and last_request() locks each site's shard in turn. Code holding a
  // shard's lock must therefore not ask for the map's, or the two could deadlock.
  auto oldest = shards.end();
  std::int64_t oldest_time = 0;
  for (auto it = shards.begin(); it != shards.end(); ++it) {
    // The empty key is the list service, which is never given up for a site.
    if (it->first.empty()) continue;
    const std::int64_t t = it->second->last_request();
    // The strict comparison lets the first key in map order win a tie. A shard without any request
    // reports 0 and so goes before those with later times.
    if (oldest == shards.end() || t < oldest_time) {
      oldest = it;
      oldest_time = t;
    }
  }
  if (oldest != shards.end()) shards.erase(oldest);
}

}  // namespace

void ServiceStats::record(const RequestRecord& request) {
  // The hash is worked out before the lock is taken, which keeps the locked part short.
  const std::optional<std::uint64_t> client =
      request.client.known ? std::optional(client_hash(request.client)) : std::nullopt;
  figures_.with([&](ServiceFigures& f) { f.record(request.unix_seconds, request.body_bytes, client, request.visit); });
}

void ServiceStats::connections_now(std::uint32_t open, std::int64_t unix_seconds) {
  figures_.with([&](ServiceFigures& f) { f.service.note_connections(unix_seconds, open); });
}

ServiceFigures ServiceStats::copy() const {
  return figures_.with([](const ServiceFigures& f) { return f; });
}

void ServiceStats::replace(ServiceFigures figures) {
  figures_.with([&](ServiceFigures& f) { f = std::move(figures); });
}

std::int64_t ServiceStats::last_request() const {
  return figures_.with([](const ServiceFigures& f) { return f.service.last_request; });
}

std::shared_ptr<ServiceStats> TrafficStats::service(const ServiceId& service) {
  // The lock is held from the lookup to the insertion, so two threads asking for the same new
  // service get the same shard.
  auto shards = shards_.lock();
  const std::string key = shard_key(service);
  if (auto it = shards->find(key); it != shards->end()) return it->second;
  // Room is made before the new shard goes in; afterwards its last_request of 0 could make it the
  // one dropped.
  if (shards->size() >= kMaxStatsServices) drop_least_recent_site(*shards);
  auto made = std::make_shared<ServiceStats>(service);
  shards->emplace(key, made);
  return made;
}

std::shared_ptr<ServiceStats> TrafficStats::find(const ServiceId& service) const {
  auto shards = shards_.lock();
  const auto it = shards->find(shard_key(service));
  return it == shards->end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<ServiceStats>> TrafficStats::shard_list() const {
  std::vector<std::shared_ptr<ServiceStats>> shards;
  shards_.with([&](const ShardMap& map) {
    for (const auto& [key, shard] : map) shards.push_back(shard);
  });
  return shards;
}

void TrafficStats::record(const ServiceId& id, const RequestRecord& request) { service(id)->record(request); }

void TrafficStats::connections_now(const ServiceId& id, std::uint32_t open, std::int64_t unix_seconds) {
  service(id)->connections_now(open, unix_seconds);
}

void TrafficStats::rename_file(const VisitKey& old_key, const VisitKey& new_key) {
  const auto list = find(ServiceId::list());
  if (!list || old_key == new_key) return;
  list->with([&](ServiceFigures& f) {
    // Nothing under the old key means nothing to move, and figures already under the new key then
    // stay as they are.
    auto node = f.files.extract(old_key.text());
    if (node.empty()) return;
    f.files.insert_or_assign(new_key.text(), std::move(node.mapped()));
  });
}

void TrafficStats::forget_file(const VisitKey& key) {
  if (const auto list = find(ServiceId::list())) list->with([&](ServiceFigures& f) { f.files.erase(key.text()); });
}

void TrafficStats::forget_site(std::string_view site) {
  shards_.lock()->erase(shard_key(ServiceId::site_named(std::string(site))));
}

std::vector<StatsSubject> TrafficStats::subjects() const {
  const auto shards = shard_list();
  std::vector<StatsSubject> subjects;
  for (const auto& shard : shards) {
    // Each shard is locked only while its own subjects are listed, so services may go on counting
    // between one shard and the next.
    shard->with([&](const ServiceFigures& f) {
      subjects.push_back(StatsSubject::of_service(f.id));
      for (const auto& [key, figures] : f.files) subjects.push_back({f.id, key});
    });
  }
  return subjects;
}

StatsReport TrafficStats::report(const StatsSubject& subject, std::int64_t now_unix_seconds) const {
  StatsReport report;
  report.subject = subject;
  // Empty figures stand in for an unknown service or file, so the report still has its full series
  // of 24 hours and 90 days, all zeros.
  const SubjectFigures none(0);
  const auto shard = find(subject.service);
  if (!shard) {
    none.fill(report, now_unix_seconds);
    return report;
  }
  // The whole report is filled under one hold of the lock, so its totals and series belong to the
  // same moment.
  shard->with([&](const ServiceFigures& f) {
    if (!subject.is_file()) return f.service.fill(report, now_unix_seconds);
    const auto it = f.files.find(subject.file);
    (it == f.files.end() ? none : it->second).fill(report, now_unix_seconds);
  });
  return report;
}

std::vector<ServiceFigures> TrafficStats::snapshot() const {
  const auto shards = shard_list();
  std::vector<ServiceFigures> copies;
  copies.reserve(shards.size());
  // Each copy is consistent in itself, but the copies are taken one after another and may differ
  // by a few requests in time.
  for (const auto& shard : shards) copies.push_back(shard->copy());
  return copies;
}

void TrafficStats::restore(std::vector<ServiceFigures> services) {
  for (ServiceFigures& figures : services) {
    const ServiceId id = figures.id;
    // The shard is made through service(), so the bound on services applies here too: past it,
    // restoring another one drops the site requested least recently.
    service(id)->replace(std::move(figures));
  }
}

}  // namespace qlws
