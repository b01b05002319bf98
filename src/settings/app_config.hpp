// The settings file config.json: its records, loading, saving, and the small
// operations on the visit counters. The file is read and written whole, under
// one process-wide lock; every write is read-change-write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/names/visit_key.hpp"
#include "common/result.hpp"
#include "common/product.hpp"

namespace qlws {

enum class PortMode { Auto, Manual };

struct SiteConfig {
  std::string name;
  std::uint16_t port = 0;
  PortMode port_mode = PortMode::Auto;
  bool enabled = true;
  bool operator==(const SiteConfig&) const = default;
};

// The cloud copy of one local list file, keyed by the file's rel_name.
struct CloudEntry {
  std::uint64_t id = 0;
  std::string access_suffix;
  std::string content_hash;  // empty for an entry adopted from the service
  std::uint64_t synced_at = 0;
  bool operator==(const CloudEntry&) const = default;
};

// One of the operator's cloud lists as last fetched.
struct RemoteListItem {
  std::uint64_t id = 0;
  std::string name;
  std::string access_suffix;
  std::uint64_t file_size = 0;
  std::uint64_t visit_count = 0;
  std::uint64_t updated_at = 0;
  std::uint64_t expire_at = 0;
  bool operator==(const RemoteListItem&) const = default;
};

using CloudMap = std::map<std::string, CloudEntry>;

// Days of access log files kept when config.json says nothing.
inline constexpr std::uint16_t kDefaultAccessLogDays = 30;

struct AppConfig {
  std::uint16_t port = 9588;
  std::string server_ip;
  bool close_to_tray = true;
  bool cloud_mode = false;
  bool auto_start_with_windows = false;
  bool minimize_tip_shown = false;
  std::string api_base = default_api_base();
  std::string cloud_base = default_cloud_base();
  // The public what-is-my-address services asked at start, in order; empty:
  // none is asked. A setting, so that an operator can name services his
  // server reaches (and tests services on loopback).
  std::vector<std::string> address_services = default_address_services();
  // Days of access log files kept (访问日志, one file a day); 0: none written.
  std::uint16_t access_log_days = kDefaultAccessLogDays;
  std::string list_token;  // in the clear in memory; protected on disk
  std::string cloud_username;
  std::uint64_t token_expire_at = 0;
  CloudMap cloud_map;
  std::vector<RemoteListItem> remote_cache;
  std::map<std::string, std::uint64_t> visit_counts;
  std::vector<SiteConfig> sites;

  bool operator==(const AppConfig&) const = default;

  // Adds `visits` (one by default) to the counter of `key`, creating it at 0
  // first; saturates at the maximum. Returns the new value.
  std::uint64_t record_visit(const VisitKey& key, std::uint64_t visits = 1);
  // Sum of the counters "site:{name}/..." plus the bare key "site:{name}".
  std::uint64_t site_visit_total(std::string_view site_name) const;
  void forget_visit(const VisitKey& key);
  // Moves the counter of `old_key` to `new_key`; nothing when there is none.
  void rename_visit(const VisitKey& old_key, const VisitKey& new_key);
  // Logged out: cloud_mode off, token, user name, expiry and remote_cache cleared.
  void clear_cloud_login();
};

inline constexpr const char* kConfigFileName = "config.json";
// Where a save moves a config.json that does not load, instead of overwriting it.
inline constexpr const char* kInvalidConfigFileName = "config.json.invalid";
// Files of older versions, merged into config.json once and then removed.
inline constexpr const char* kLegacyCloudMapFileName = "cloud_map.json";
inline constexpr const char* kLegacyRemoteCacheFileName = "cloud_remote_cache.json";

// Reads config.json (defaults when missing, unreadable or invalid), merges the
// legacy files once, and unprotects the token. Never fails.
AppConfig load_config(const std::filesystem::path& program_dir);

struct StartupConfig {
  AppConfig config;
  // Set when config.json gave the defaults although something was there: a
  // warning line for the activity log that names the file, where it is
  // invalid (line and column, or the member) and where it was set aside.
  std::optional<std::string> warning;
  // One warning line for each cloud address of the file that was refused
  // (settings/cloud_addresses.hpp) and replaced by its default.
  std::vector<std::string> refused_addresses;
};

enum class CloudAddressRule;

// load_config as the program's start does it, under the instance lock: the
// temporary files of a run that died while saving are removed first, and a
// config.json that does not load is set aside as config.json.invalid at once
// (and said so in the warning), rather than at the next save. The cloud
// addresses are held to `rule` (https only, unless given otherwise): the
// working copy made from this load is where every cloud call of the run
// takes its addresses from. (Other loads give the file as it is.)
StartupConfig load_config_at_start(const std::filesystem::path& program_dir);
StartupConfig load_config_at_start(const std::filesystem::path& program_dir, CloudAddressRule rule);

// Saves the UI thread's working copy: every member from `config`, except
// cloud_map and remote_cache, which are carried over from the file as it is now
// (cloud workers own them). A config.json that cannot be read is left alone
// and its read error returned; one that does not load is kept aside as
// config.json.invalid.
[[nodiscard]] Status save_config(const AppConfig& config, const std::filesystem::path& program_dir);

// Read-change-write of the file under the lock: loads the file, lets `change`
// edit it, writes it back. When the file cannot be read, `change` is not
// called and the read error is returned. Used for cloud_map and remote_cache. `change` runs
// under the lock and must not call back into the config store.
[[nodiscard]] Status update_config_file(const std::filesystem::path& program_dir,
                          const std::function<void(AppConfig&)>& change);

// update_config_file for a change that may find nothing to do: `change`
// returns whether it changed anything, and the file is written only then.
[[nodiscard]] Status update_config_file_if(const std::filesystem::path& program_dir,
                                           const std::function<bool(AppConfig&)>& change);

// The pretty JSON text of a configuration, exactly as written to disk
// (the token member holds `stored_token`, the already protected form).
std::string config_to_json_text(const AppConfig& config, std::string_view stored_token);

// Receives the warning that the token could not be protected (and was
// therefore not written): once, and again only after a save that could
// protect it. Called from whichever thread saved, after the file lock is
// released; the handler must be safe to call from any thread.
void set_secret_warning_handler(std::function<void(const std::string&)> handler);

}  // namespace qlws
