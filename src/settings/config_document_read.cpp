// Reads the settings documents into their records. Every reader returns false
// on the first mismatch, and the caller then drops the whole document; the
// trail then names the member that did not fit.
#include <limits>

#include "settings/config_document.hpp"
#include "settings/strict_json.hpp"

namespace qlws {

namespace {

// What an absent member means to member(): Optional leaves the default standing, Required rejects
// the document. A member that is present with the wrong type, null included, is rejected either
// way.
enum class Need { Required, Optional };

// The member path of the first mismatch, innermost step last.
struct Trail {
  // Built from the inside out: the reader nearest the mismatch adds its step first, and each
  // caller puts its own in front while returning. A bad port in the second site ends as sites, 1,
  // port.
  std::vector<JsonPathStep> path;
  bool missing = false;  // a required member was absent (else: a value did not fit)
};

// The type of `out` picks the reader, and a non-const reference takes no conversion, so a uint16_t
// member cannot end up in the uint64_t reader and miss its range check.
bool read(const Json& v, bool& out, Trail& trail);
bool read(const Json& v, std::string& out, Trail& trail);
bool read(const Json& v, std::uint64_t& out, Trail& trail);
bool read(const Json& v, std::uint16_t& out, Trail& trail);
bool read(const Json& v, PortMode& out, Trail& trail);
bool read(const Json& v, SiteConfig& out, Trail& trail);
bool read(const Json& v, CloudEntry& out, Trail& trail);
bool read(const Json& v, RemoteListItem& out, Trail& trail);

template <class T>
bool read(const Json& v, std::vector<T>& out, Trail& trail) {
  if (!v.is_array()) return false;
  // Drops defaults already in `out`: an empty address_services array in the file therefore means
  // no service, not the default ones.
  out.clear();
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A fresh item each round, so an optional member left out of one element cannot inherit the
    // value of the element before.
    T item;
    if (!read(v[i], item, trail)) {
      trail.path.insert(trail.path.begin(), JsonPathStep{{}, true, i});
      return false;
    }
    out.push_back(std::move(item));
  }
  return true;
}

// A map keeps the DOM's last value of a repeated key.
template <class T>
bool read(const Json& v, std::map<std::string, T>& out, Trail& trail) {
  if (!v.is_object()) return false;
  out.clear();
  for (const auto& [key, element] : v.items()) {
    T item;
    if (!read(element, item, trail)) {
      trail.path.insert(trail.path.begin(), JsonPathStep{key, false, 0});
      return false;
    }
    out.insert_or_assign(key, std::move(item));
  }
  return true;
}

// Reads member `key` of `object` into `out`; a missing optional member leaves
// `out` at its default.
template <class T>
bool member(const Json& object, const char* key, T& out, Trail& trail, Need need = Need::Optional) {
  // Callers check is_object() first. On any other kind of value find() reports the end, and
  // optional members would pass as merely absent.
  const auto it = object.find(key);
  if (it == object.end()) {
    if (need == Need::Optional) return true;
    trail.missing = true;
  } else if (read(*it, out, trail)) {
    return true;
  }
  // Reached both by an absent required member and by a value that did not fit; only `missing`
  // tells the two apart.
  trail.path.insert(trail.path.begin(), JsonPathStep{key, false, 0});
  return false;
}

bool read(const Json& v, bool& out, Trail&) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool read(const Json& v, std::string& out, Trail&) {
  if (!v.is_string()) return false;
  out = v.get_ref<const std::string&>();
  return true;
}

// Only plain non-negative integers: the parser keeps negative numbers,
// fractions and values beyond 64 bits in other number kinds.
bool read(const Json& v, std::uint64_t& out, Trail&) {
  if (!v.is_number_unsigned()) return false;
  out = v.get<std::uint64_t>();
  return true;
}

bool read(const Json& v, std::uint16_t& out, Trail& trail) {
  std::uint64_t wide = 0;
  // The range is checked before the cast, which would wrap: 65535 is accepted, while 65536 would
  // otherwise become port 0.
  if (!read(v, wide, trail) || wide > std::numeric_limits<std::uint16_t>::max()) return false;
  out = static_cast<std::uint16_t>(wide);
  return true;
}

// Takes exactly the two words that site_json writes. Case counts, so "Auto" fails the document
// instead of falling back to a default.
bool read(const Json& v, PortMode& out, Trail&) {
  if (!v.is_string()) return false;
  const auto& text = v.get_ref<const std::string&>();
  if (text == "auto") {
    out = PortMode::Auto;
  } else if (text == "manual") {
    out = PortMode::Manual;
  } else {
    return false;
  }
  return true;
}

// The && chain stops at the first mismatch, so the trail describes one member only. A site that is
// not an object adds no step here, and the message then names the array element itself.
bool read(const Json& v, SiteConfig& out, Trail& trail) {
  return v.is_object() && member(v, "name", out.name, trail, Need::Required) &&
         member(v, "port", out.port, trail, Need::Required) && member(v, "port_mode", out.port_mode, trail) &&
         member(v, "enabled", out.enabled, trail);
}

// An entry without content_hash or synced_at still loads, with an empty hash and 0.
bool read(const Json& v, CloudEntry& out, Trail& trail) {
  return v.is_object() && member(v, "id", out.id, trail, Need::Required) &&
         member(v, "access_suffix", out.access_suffix, trail, Need::Required) &&
         member(v, "content_hash", out.content_hash, trail) && member(v, "synced_at", out.synced_at, trail);
}

bool read(const Json& v, RemoteListItem& out, Trail& trail) {
  return v.is_object() && member(v, "id", out.id, trail, Need::Required) &&
         member(v, "name", out.name, trail, Need::Required) &&
         member(v, "access_suffix", out.access_suffix, trail, Need::Required) &&
         member(v, "file_size", out.file_size, trail) && member(v, "visit_count", out.visit_count, trail) &&
         member(v, "updated_at", out.updated_at, trail) && member(v, "expire_at", out.expire_at, trail);
}

// Every member is optional at this level, so {} loads as all defaults. A member added to AppConfig
// belongs here and in config_to_json_text: one that is not read here stays at its default, and the
// next read-change-write puts that default in the file.
bool read_app_config(const Json& v, AppConfig& out, Trail& trail) {
  return v.is_object() && member(v, "port", out.port, trail) && member(v, "server_ip", out.server_ip, trail) &&
         member(v, "close_to_tray", out.close_to_tray, trail) && member(v, "cloud_mode", out.cloud_mode, trail) &&
         member(v, "auto_start_with_windows", out.auto_start_with_windows, trail) &&
         member(v, "minimize_tip_shown", out.minimize_tip_shown, trail) &&
         member(v, "api_base", out.api_base, trail) && member(v, "cloud_base", out.cloud_base, trail) &&
         member(v, "address_services", out.address_services, trail) &&
         member(v, "access_log_days", out.access_log_days, trail) &&
         member(v, "list_token", out.list_token, trail) &&
         member(v, "cloud_username", out.cloud_username, trail) &&
         member(v, "token_expire_at", out.token_expire_at, trail) &&
         member(v, "cloud_map", out.cloud_map, trail) && member(v, "remote_cache", out.remote_cache, trail) &&
         member(v, "visit_counts", out.visit_counts, trail) && member(v, "sites", out.sites, trail);
}

// The caller makes sure that `i` is within the path.
bool is_step(std::span<const JsonPathStep> path, std::size_t i, const char* key) {
  return !path[i].array_element && path[i].key == key;
}

// Records of config.json: the root, each cloud_map value, each element of
// remote_cache and of sites.
bool is_config_record(std::span<const JsonPathStep> path) {
  if (path.empty()) return true;
  // Records lie exactly two steps down: cloud_map plus a file name, or sites plus an index. The
  // cloud_map and visit_counts objects are one step down and do not count, since their keys are
  // data rather than fixed members.
  if (path.size() != 2) return false;
  if (is_step(path, 0, "cloud_map")) return !path[1].array_element;
  return (is_step(path, 0, "remote_cache") || is_step(path, 0, "sites")) && path[1].array_element;
}

bool is_legacy_map_record(std::span<const JsonPathStep> path) {
  return path.empty() || (path.size() == 2 && is_step(path, 0, "entries") && !path[1].array_element);
}

bool is_legacy_cache_record(std::span<const JsonPathStep> path) {
  return path.empty() || (path.size() == 2 && is_step(path, 0, "items") && path[1].array_element);
}

// The one line that says which member did not fit.
std::string mismatch_text(const Trail& trail) {
  // Each failure below the root adds at least one step, so an empty path can only mean that the
  // root is not an object.
  if (trail.path.empty()) return "文档不是 JSON 对象";
  const std::string path = json_path_text(trail.path);
  return trail.missing ? "缺少成员 " + path : "成员 " + path + " 的值不符合要求";
}

}  // namespace

// Errors in the text itself come back from the parser unchanged; mismatch_text covers only
// documents that parsed. A half-filled config is dropped with the error.
Result<AppConfig> parse_config_document(std::string_view text) {
  auto doc = parse_strict_json(text, is_config_record);
  if (!doc) return fail(std::move(doc.error()));
  AppConfig config;
  Trail trail;
  if (!read_app_config(*doc, config, trail)) return fail(mismatch_text(trail));
  return config;
}

// `entries` is optional, so an object without it gives an empty map, not an error.
// merge_legacy_files counts that as taken over, and the legacy files are removed once the save
// succeeds.
Result<CloudMap> parse_legacy_cloud_map(std::string_view text) {
  auto doc = parse_strict_json(text, is_legacy_map_record);
  if (!doc) return fail(std::move(doc.error()));
  CloudMap entries;
  Trail trail;
  if (!doc->is_object() || !member(*doc, "entries", entries, trail)) return fail(mismatch_text(trail));
  return entries;
}

// As with the map, a missing `items` gives an empty list and counts as success, while one bad item
// rejects the whole list.
Result<std::vector<RemoteListItem>> parse_legacy_remote_cache(std::string_view text) {
  auto doc = parse_strict_json(text, is_legacy_cache_record);
  if (!doc) return fail(std::move(doc.error()));
  std::vector<RemoteListItem> items;
  Trail trail;
  if (!doc->is_object() || !member(*doc, "items", items, trail)) return fail(mismatch_text(trail));
  return items;
}

}  // namespace qlws
