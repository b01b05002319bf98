// Writes the settings as config.json text: members in their fixed order,
// two-space indentation, UTF-8 unescaped, no line break after the last brace.
#include "settings/config_document.hpp"
#include "settings/strict_json.hpp"

namespace qlws {

namespace {

Json site_json(const SiteConfig& site) {
  Json j = Json::object();
  j["name"] = site.name;
  j["port"] = site.port;
  j["port_mode"] = site.port_mode == PortMode::Manual ? "manual" : "auto";
  j["enabled"] = site.enabled;
  return j;
}

Json cloud_entry_json(const CloudEntry& entry) {
  Json j = Json::object();
  j["id"] = entry.id;
  j["access_suffix"] = entry.access_suffix;
  j["content_hash"] = entry.content_hash;
  j["synced_at"] = entry.synced_at;
  return j;
}

Json remote_item_json(const RemoteListItem& item) {
  Json j = Json::object();
  j["id"] = item.id;
  j["name"] = item.name;
  j["access_suffix"] = item.access_suffix;
  j["file_size"] = item.file_size;
  j["visit_count"] = item.visit_count;
  j["updated_at"] = item.updated_at;
  j["expire_at"] = item.expire_at;
  return j;
}

}  // namespace

std::string config_to_json_text(const AppConfig& config, std::string_view stored_token) {
  Json doc = Json::object();
  doc["port"] = config.port;
  doc["server_ip"] = config.server_ip;
  doc["close_to_tray"] = config.close_to_tray;
  doc["cloud_mode"] = config.cloud_mode;
  doc["auto_start_with_windows"] = config.auto_start_with_windows;
  doc["minimize_tip_shown"] = config.minimize_tip_shown;
  doc["api_base"] = config.api_base;
  doc["cloud_base"] = config.cloud_base;
  Json address_services = Json::array();
  for (const auto& service : config.address_services) address_services.push_back(service);
  doc["address_services"] = std::move(address_services);
  doc["access_log_days"] = config.access_log_days;
  doc["list_token"] = std::string(stored_token);
  doc["cloud_username"] = config.cloud_username;
  doc["token_expire_at"] = config.token_expire_at;
  // Each container is filled before it goes in: the ordered document keeps its
  // members in a vector, so a reference into it would not survive the next member.
  Json cloud_map = Json::object();
  for (const auto& [name, entry] : config.cloud_map) cloud_map[name] = cloud_entry_json(entry);
  doc["cloud_map"] = std::move(cloud_map);
  Json remote_cache = Json::array();
  for (const auto& item : config.remote_cache) remote_cache.push_back(remote_item_json(item));
  doc["remote_cache"] = std::move(remote_cache);
  Json visit_counts = Json::object();
  for (const auto& [key, count] : config.visit_counts) visit_counts[key] = count;
  doc["visit_counts"] = std::move(visit_counts);
  Json sites = Json::array();
  for (const auto& site : config.sites) sites.push_back(site_json(site));
  doc["sites"] = std::move(sites);
  // Text that is not valid UTF-8 (a name read from a damaged directory entry)
  // is written with U+FFFD instead of making the whole save fail.
  return doc.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace qlws
