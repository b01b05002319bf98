#include "main/app/services/running_services.hpp"

#include "common/paths.hpp"

namespace qlws {

Status RunningServices::start_list(std::uint16_t port, const BindPause& pause) {
  const ServiceId service = ServiceId::list();
  auto handle = start_serving(service, setup_.list_dir, port, setup_.events, setup_.wake_ui, setup_.private_dirs, pause,
                              sink_for(service, port));
  if (!handle) return fail(std::move(handle.error()));
  if (list_) stop_service(*list_);
  list_ = std::move(*handle);
  list_retry_at_.reset();
  return {};
}

Status RunningServices::start_site(const std::string& name, std::uint16_t port) {
  if (site_running(name)) return {};
  ServiceId service = ServiceId::site_named(name);
  auto sink = sink_for(service, port);
  auto handle = start_serving(std::move(service), setup_.web_dir / path_from_utf8(name), port, setup_.events,
                              setup_.wake_ui, setup_.private_dirs, default_bind_pause, std::move(sink));
  if (!handle) return fail(std::move(handle.error()));
  sites_.emplace(name, std::move(*handle));
  return {};
}

std::shared_ptr<TrafficSink> RunningServices::sink_for(const ServiceId& service, std::uint16_t port) const {
  return setup_.sink_for ? setup_.sink_for(service, port) : nullptr;
}

void RunningServices::stop_site(const std::string& name) {
  auto it = sites_.find(name);
  if (it == sites_.end()) return;
  ServerHandle handle = std::move(it->second);
  sites_.erase(it);
  stop_service(handle);
}

bool RunningServices::stop_all() {
  list_retry_at_.reset();  // stopped on purpose, or the exit
  for (const std::string& name : running_sites()) stop_site(name);
  if (!list_) return false;
  stop_service(*list_);
  list_.reset();
  return true;
}

std::vector<std::string> RunningServices::running_sites() const {
  std::vector<std::string> names;
  for (const auto& [name, handle] : sites_) names.push_back(name);
  return names;
}

bool RunningServices::runs_now(const ServiceId& service, std::uint64_t serial) const {
  return serial_of(service) == serial;
}

std::optional<std::uint64_t> RunningServices::serial_of(const ServiceId& service) const {
  if (service.is_list()) return list_ ? std::optional(list_->serial) : std::nullopt;
  auto it = sites_.find(service.site);
  return it != sites_.end() ? std::optional(it->second.serial) : std::nullopt;
}

}  // namespace qlws
