// The services that run now: the list service and the sites, each a server
// on a serving thread of its own (server_handle.hpp), and when the list
// service is to be tried again after its port could not be bound. Starting,
// stopping and asking which run; what the operator is told of it is the
// App's. UI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "main/http/server_handle.hpp"
#include "main/http/service_event.hpp"
#include "main/traffic/traffic_sink.hpp"

namespace qlws {

struct ServiceSetup {
  std::filesystem::path list_dir;  // the list service's root
  std::filesystem::path web_dir;   // a site's root is its folder here
  // Folders whose own files no service serves, wherever a link leads.
  std::vector<std::filesystem::path> private_dirs;
  ServiceEventSender events;
  UiWake wake_ui;
  // What a run of a service on a port hands its traffic to; none: nothing.
  std::function<std::shared_ptr<TrafficSink>(const ServiceId&, std::uint16_t)> sink_for;
};

class RunningServices {
 public:
  explicit RunningServices(ServiceSetup setup) : setup_(std::move(setup)) {}
  RunningServices(const RunningServices&) = delete;
  RunningServices& operator=(const RunningServices&) = delete;

  // Binds `port` for the list service (with `pause` between attempts) and
  // serves on it, in place of a list service that ran before; the error is
  // the bind's own text.
  [[nodiscard]] Status start_list(std::uint16_t port, const BindPause& pause = default_bind_pause);
  // The site `name` on `port`; nothing when it runs already. The name must
  // have been checked (validate_site_name).
  [[nodiscard]] Status start_site(const std::string& name, std::uint16_t port);
  void stop_site(const std::string& name);
  // Stops the sites, then the list service. True when the list service ran.
  bool stop_all();

  // Which services run: what a hand-over to a new copy restarts when the
  // new copy did not start.
  struct Running {
    bool list = false;
    std::vector<std::string> sites;
  };
  Running running() const { return {list_running(), running_sites()}; }

  bool list_running() const { return list_.has_value(); }
  bool site_running(std::string_view name) const { return sites_.find(name) != sites_.end(); }
  std::vector<std::string> running_sites() const;
  std::size_t running_site_count() const { return sites_.size(); }
  // The run of `service` that `serial` names is the one running now.
  bool runs_now(const ServiceId& service, std::uint64_t serial) const;
  // The serial of the run of `service` now, if it runs.
  std::optional<std::uint64_t> serial_of(const ServiceId& service) const;

  // When the list service is to be tried again (its port could not be bound
  // at an unattended start); none once it runs or was stopped on purpose.
  std::optional<std::chrono::steady_clock::time_point> list_retry_at() const { return list_retry_at_; }
  void retry_list_at(std::chrono::steady_clock::time_point when) { list_retry_at_ = when; }
  void cancel_list_retry() { list_retry_at_.reset(); }

 private:
  std::shared_ptr<TrafficSink> sink_for(const ServiceId& service, std::uint16_t port) const;

  ServiceSetup setup_;
  std::optional<ServerHandle> list_;
  std::map<std::string, ServerHandle, std::less<>> sites_;
  std::optional<std::chrono::steady_clock::time_point> list_retry_at_;
};

}  // namespace qlws
