// load_config, save_config and update_config_file: every access to
// config.json under the one lock, the merge of the legacy files, and the
// rules that keep a save from losing anything the operator still needs.
#include <optional>

#include "main/config/app_config.hpp"
#include "main/config/config_document.hpp"
#include "main/config/config_file.hpp"
#include "main/config/stored_token.hpp"
#include "platform/durable_file.hpp"

namespace qlws {

namespace {

// config.json as it is on disk at one moment.
struct FileState {
  enum class Kind { Missing, Unreadable, Invalid, Valid };
  Kind kind = Kind::Missing;
  AppConfig config;          // the defaults unless Valid; list_token in the clear
  std::string stored_token;  // list_token as written in the file
};

// Collects the token warning of one call; it is reported once the lock is
// released, so that the handler may do anything.
using PendingWarning = std::optional<std::string>;

std::filesystem::path config_path(const std::filesystem::path& dir) { return dir / kConfigFileName; }

FileState read_config_state(const std::filesystem::path& dir) {
  const FileBytes file = read_whole_file(config_path(dir));
  FileState state;
  if (file.state == FileRead::Missing) return state;
  if (file.state == FileRead::Unreadable) {
    state.kind = FileState::Kind::Unreadable;
    return state;
  }
  auto parsed = parse_config_document(file.bytes);
  if (!parsed) {
    state.kind = FileState::Kind::Invalid;
    return state;
  }
  state.kind = FileState::Kind::Valid;
  state.stored_token = std::move(parsed->list_token);
  parsed->list_token = clear_token_from_stored(state.stored_token);
  state.config = std::move(*parsed);
  return state;
}

// Writes `config` whole and records the new state of the file in `file`.
Status write_locked(const AppConfig& config, const std::filesystem::path& dir, FileState& file,
                    PendingWarning& warning) {
  const std::string stored =
      stored_token_for(config.list_token, file.stored_token, file.config.list_token, warning);
  const std::string text = config_to_json_text(config, stored);
  // A file that does not load (a typo made by hand, say) still holds the
  // operator's sites, counters and cloud map: it is moved aside, never
  // overwritten. If it cannot be moved, nothing is written.
  if (file.kind == FileState::Kind::Invalid || file.kind == FileState::Kind::Unreadable) {
    if (auto moved = rename_replacing(config_path(dir), dir / kInvalidConfigFileName); !moved) {
      return moved;
    }
    file = FileState{};
  }
  // Written beside the old file and renamed over it, so that a crash or a
  // full disk leaves the old settings rather than a truncated file.
  if (auto written = replace_file_contents(config_path(dir), text); !written) return written;
  file = FileState{FileState::Kind::Valid, config, stored};
  return {};
}

// Takes over what the legacy files hold, in their fixed order. True when
// anything was taken and the result must be saved.
bool merge_legacy_files(const std::filesystem::path& dir, AppConfig& config) {
  auto read_remote_cache = [&] {
    if (!config.remote_cache.empty()) return false;
    const FileBytes file = read_whole_file(dir / kLegacyRemoteCacheFileName);
    if (file.state != FileRead::Read) return false;
    auto items = parse_legacy_remote_cache(file.bytes);
    if (!items) return false;
    config.remote_cache = std::move(*items);
    return true;
  };
  if (config.cloud_map.empty()) {
    const FileBytes file = read_whole_file(dir / kLegacyCloudMapFileName);
    if (file.state == FileRead::Read) {
      if (auto entries = parse_legacy_cloud_map(file.bytes)) {
        config.cloud_map = std::move(*entries);
        read_remote_cache();
        return true;
      }
    }
  }
  return read_remote_cache();
}

void remove_legacy_files(const std::filesystem::path& dir) {
  std::error_code ignored;
  std::filesystem::remove(dir / kLegacyCloudMapFileName, ignored);
  std::filesystem::remove(dir / kLegacyRemoteCacheFileName, ignored);
}

// The lock must be held: the legacy files are merged, saved and removed in
// one step, so no other reader sees them half taken over.
AppConfig load_locked(const std::filesystem::path& dir, FileState& file, PendingWarning& warning) {
  file = read_config_state(dir);
  AppConfig config = file.config;
  if (!merge_legacy_files(dir, config)) return config;
  // A failed save keeps both legacy files, so the next load merges them again.
  if (write_locked(config, dir, file, warning)) remove_legacy_files(dir);
  return config;
}

}  // namespace

AppConfig load_config(const std::filesystem::path& program_dir) {
  PendingWarning warning;
  AppConfig config;
  {
    std::lock_guard lock(config_file_mutex());
    FileState file;
    config = load_locked(program_dir, file, warning);
  }
  report_secret_warning(warning);
  return config;
}

Status save_config(const AppConfig& config, const std::filesystem::path& program_dir) {
  PendingWarning warning;
  Status status;
  {
    std::lock_guard lock(config_file_mutex());
    FileState file = read_config_state(program_dir);
    AppConfig merged = config;
    // The cloud workers own these two; the file has their latest state.
    merged.cloud_map = file.config.cloud_map;
    merged.remote_cache = file.config.remote_cache;
    status = write_locked(merged, program_dir, file, warning);
  }
  report_secret_warning(warning);
  return status;
}

Status update_config_file(const std::filesystem::path& program_dir,
                          const std::function<void(AppConfig&)>& change) {
  PendingWarning warning;
  Status status;
  {
    std::lock_guard lock(config_file_mutex());
    FileState file;
    AppConfig config = load_locked(program_dir, file, warning);
    change(config);
    status = write_locked(config, program_dir, file, warning);
  }
  report_secret_warning(warning);
  return status;
}

}  // namespace qlws
