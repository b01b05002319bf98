// Reads the settings documents into their records. Every reader returns false
// on the first mismatch, and the caller then drops the whole document.
#include <limits>

#include "main/config/config_document.hpp"
#include "main/config/strict_json.hpp"

namespace qlws {

namespace {

enum class Need { Required, Optional };

// Declared ahead so that the templates below can find them. Argument-dependent lookup at the point
// of use would not find these overloads for types such as std::string or std::uint64_t.
bool read(const Json& v, bool& out);
bool read(const Json& v, std::string& out);
bool read(const Json& v, std::uint64_t& out);
bool read(const Json& v, std::uint16_t& out);
bool read(const Json& v, PortMode& out);
bool read(const Json& v, SiteConfig& out);
bool read(const Json& v, CloudEntry& out);
bool read(const Json& v, RemoteListItem& out);

template <class T>
bool read(const Json& v, std::vector<T>& out) {
  if (!v.is_array()) return false;
  out.clear();
  out.reserve(v.size());
  for (const Json& element : v) {
    // A fresh item for each element, so that an optional member missing from one record takes its
    // default and not the previous record's value. On a bad element `out` keeps what was read
    // before it, so it must not be used after false.
    T item;
    if (!read(element, item)) return false;
    out.push_back(std::move(item));
  }
  return true;
}

// A map keeps the DOM's last value of a repeated key.
template <class T>
bool read(const Json& v, std::map<std::string, T>& out) {
  if (!v.is_object()) return false;
  out.clear();
  for (const auto& [key, element] : v.items()) {
    T item;
    if (!read(element, item)) return false;
    out.insert_or_assign(key, std::move(item));
  }
  return true;
}

// Reads member `key` of `object` into `out`; a missing optional member leaves
// `out` at its default.
template <class T>
bool member(const Json& object, const char* key, T& out, Need need = Need::Optional) {
  const auto it = object.find(key);
  if (it == object.end()) return need == Need::Optional;
  // Optional covers absence only. A member that is present with the wrong type, null included,
  // fails even when it is optional.
  return read(*it, out);
}

bool read(const Json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool read(const Json& v, std::string& out) {
  if (!v.is_string()) return false;
  // The type test above has to come first, since get_ref throws on a value of another kind.
  out = v.get_ref<const std::string&>();
  return true;
}

// Only plain non-negative integers: the parser keeps negative numbers,
// fractions and values beyond 64 bits in other number kinds.
bool read(const Json& v, std::uint64_t& out) {
  if (!v.is_number_unsigned()) return false;
  out = v.get<std::uint64_t>();
  return true;
}

bool read(const Json& v, std::uint16_t& out) {
  std::uint64_t wide = 0;
  // Read wide and then checked, so that a large number is refused instead of wrapped: 65535
  // passes, while 65536 would otherwise become port 0.
  if (!read(v, wide) || wide > std::numeric_limits<std::uint16_t>::max()) return false;
  out = static_cast<std::uint16_t>(wide);
  return true;
}

// The match is exact and case-sensitive: "Auto" or an unknown word is an error, not a fallback to
// the default, and so rejects the whole document.
bool read(const Json& v, PortMode& out) {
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

bool read(const Json& v, SiteConfig& out) {
  // The chain stops at the first member that fails, so later ones stay unread. Members not named
  // here are not looked at by this reader.
  return v.is_object() && member(v, "name", out.name, Need::Required) &&
         member(v, "port", out.port, Need::Required) && member(v, "port_mode", out.port_mode) &&
         member(v, "enabled", out.enabled);
}

bool read(const Json& v, CloudEntry& out) {
  return v.is_object() && member(v, "id", out.id, Need::Required) &&
         member(v, "access_suffix", out.access_suffix, Need::Required) &&
         member(v, "content_hash", out.content_hash) && member(v, "synced_at", out.synced_at);
}

bool read(const Json& v, RemoteListItem& out) {
  return v.is_object() && member(v, "id", out.id, Need::Required) &&
         member(v, "name", out.name, Need::Required) &&
         member(v, "access_suffix", out.access_suffix, Need::Required) &&
         member(v, "file_size", out.file_size) && member(v, "visit_count", out.visit_count) &&
         member(v, "updated_at", out.updated_at) && member(v, "expire_at", out.expire_at);
}

// Every member is optional, so `{}` gives the default settings. The is_object test is what rejects
// a root such as `[]`: find on a non-object reports "not found", and each member would then pass
// as merely missing.
bool read_app_config(const Json& v, AppConfig& out) {
  return v.is_object() && member(v, "port", out.port) && member(v, "server_ip", out.server_ip) &&
         member(v, "close_to_tray", out.close_to_tray) && member(v, "cloud_mode", out.cloud_mode) &&
         member(v, "auto_start_with_windows", out.auto_start_with_windows) &&
         member(v, "minimize_tip_shown", out.minimize_tip_shown) &&
         member(v, "api_base", out.api_base) && member(v, "cloud_base", out.cloud_base) &&
         member(v, "list_token", out.list_token) &&
         member(v, "cloud_username", out.cloud_username) &&
         member(v, "token_expire_at", out.token_expire_at) &&
         member(v, "cloud_map", out.cloud_map) && member(v, "remote_cache", out.remote_cache) &&
         member(v, "visit_counts", out.visit_counts) && member(v, "sites", out.sites);
}

// Needs i < path.size(), which callers ensure by testing the length first. The array_element test
// keeps an array position from being taken for a key.
bool is_step(std::span<const JsonPathStep> path, std::size_t i, const char* key) {
  return !path[i].array_element && path[i].key == key;
}

// Records of config.json: the root, each cloud_map value, each element of
// remote_cache and of sites.
bool is_config_record(std::span<const JsonPathStep> path) {
  // The path leads from the root to the object in question. A cloud_map value has the two steps
  // "cloud_map" and its name, and an element of `sites` has "sites" and an array step. The
  // cloud_map and visit_counts objects themselves have one step and are not records, so their
  // repeated keys are left to the map reader, which keeps the last value.
  if (path.empty()) return true;
  if (path.size() != 2) return false;
  if (is_step(path, 0, "cloud_map")) return !path[1].array_element;
  return (is_step(path, 0, "remote_cache") || is_step(path, 0, "sites")) && path[1].array_element;
}

// The legacy map sits one level down, under "entries", and its records are reached by key; in the
// legacy cache below they are array elements of "items".
bool is_legacy_map_record(std::span<const JsonPathStep> path) {
  return path.empty() || (path.size() == 2 && is_step(path, 0, "entries") && !path[1].array_element);
}

bool is_legacy_cache_record(std::span<const JsonPathStep> path) {
  return path.empty() || (path.size() == 2 && is_step(path, 0, "items") && path[1].array_element);
}

}  // namespace

std::optional<AppConfig> parse_config_document(std::string_view text) {
  const auto doc = parse_strict_json(text, is_config_record);
  AppConfig config;
  // `doc` is tested before it is dereferenced. The settings are built in a local, so a document
  // that fails halfway hands none of its values to the caller.
  if (!doc || !read_app_config(*doc, config)) return std::nullopt;
  return config;
}

std::optional<CloudMap> parse_legacy_cloud_map(std::string_view text) {
  const auto doc = parse_strict_json(text, is_legacy_map_record);
  CloudMap entries;
  // "entries" is optional here: `{}` gives an empty map, which the caller can tell from the
  // nothing returned for an invalid text.
  if (!doc || !doc->is_object() || !member(*doc, "entries", entries)) return std::nullopt;
  return entries;
}

std::optional<std::vector<RemoteListItem>> parse_legacy_remote_cache(std::string_view text) {
  const auto doc = parse_strict_json(text, is_legacy_cache_record);
  std::vector<RemoteListItem> items;
  // The same distinction holds for the cache: `{}` yields an empty list, while a root of `[]` or
  // an `items` of the wrong type yields nothing.
  if (!doc || !doc->is_object() || !member(*doc, "items", items)) return std::nullopt;
  return items;
}

}  // namespace qlws
