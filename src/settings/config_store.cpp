// load_config, save_config and update_config_file: every access to
// config.json under the one lock, the merge of the legacy files, and the
// rules that keep a save from losing anything the operator still needs.
#include <optional>

#include "common/paths.hpp"
#include "settings/app_config.hpp"
#include "settings/cloud_addresses.hpp"
#include "settings/config_document.hpp"
#include "settings/config_file.hpp"
#include "settings/stored_token.hpp"
#include "platform/durable_file.hpp"

namespace qlws {

namespace {

// config.json as it is on disk at one moment.
struct FileState {
  enum class Kind {
    Missing,
    NotRegular,  // a directory, say: moved aside by the next write
    Failed,      // could not be read: left alone, and no write happens
    Invalid,     // read whole, not a valid document: kept aside by the next write
    Valid,
  };
  Kind kind = Kind::Missing;
  AppConfig config;          // the defaults unless Valid; list_token in the clear
  std::string stored_token;  // list_token as written in the file
  std::string bytes;         // Invalid: the document as read
  std::string problem;       // Failed: the system's text; Invalid: where and why
};

// Collects the token warning of one call; it is reported once the lock is
// released, so that the handler may do anything.
using PendingWarning = std::optional<std::string>;

std::filesystem::path config_path(const std::filesystem::path& dir) { return dir / kConfigFileName; }
std::filesystem::path invalid_path(const std::filesystem::path& dir) { return dir / kInvalidConfigFileName; }

FileState read_config_state(const std::filesystem::path& dir) {
  FileBytes file = read_whole_file(config_path(dir));
  FileState state;
  switch (file.state) {
    case FileRead::Missing: return state;
    case FileRead::NotRegular:
      state.kind = FileState::Kind::NotRegular;
      state.problem = "不是普通文件";
      return state;
    case FileRead::Failed:
      state.kind = FileState::Kind::Failed;
      state.problem = std::move(file.error);
      return state;
    case FileRead::Read: break;
  }
  auto parsed = parse_config_document(file.bytes);
  if (!parsed) {
    state.kind = FileState::Kind::Invalid;
    state.bytes = std::move(file.bytes);
    state.problem = std::move(parsed.error());
    return state;
  }
  state.kind = FileState::Kind::Valid;
  state.stored_token = std::move(parsed->list_token);
  parsed->list_token = clear_token_from_stored(state.stored_token);
  state.config = std::move(*parsed);
  return state;
}

// A file that could not be read may hold everything the operator has: it is
// never written over, and the caller gets the reason.
Status readable(const FileState& file) {
  if (file.kind != FileState::Kind::Failed) return {};
  return fail("无法读取配置文件：" + file.problem);
}

// A file that does not load (a typo made by hand, say) still holds the
// operator's sites, counters and cloud map: it is kept as config.json.invalid
// rather than overwritten.
Status keep_aside(const std::filesystem::path& dir, const FileState& file) {
  if (file.kind == FileState::Kind::Invalid) return replace_file_contents(invalid_path(dir), file.bytes);
  if (file.kind == FileState::Kind::NotRegular) return rename_replacing(config_path(dir), invalid_path(dir));
  return {};
}

// Writes `config` whole and records the new state of the file in `file`.
Status write_locked(const AppConfig& config, const std::filesystem::path& dir, FileState& file,
                    PendingWarning& warning) {
  if (auto ok = readable(file); !ok) return ok;
  const std::string stored = stored_token_for(config.list_token, config.cloud_mode, file.stored_token,
                                              file.config.list_token, warning);
  // The new text is on the disk before anything is moved, and it is renamed
  // over config.json in one step: a crash, a kill or a full disk at any point
  // leaves a config.json that loads.
  auto staged = StagedFile::write(config_path(dir), config_to_json_text(config, stored));
  if (!staged) return fail(std::move(staged.error()));
  if (auto kept = keep_aside(dir, file); !kept) return kept;
  if (auto committed = staged->commit(); !committed) return committed;
  file = FileState{FileState::Kind::Valid, config, stored, {}, {}};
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
AppConfig merge_locked(const std::filesystem::path& dir, FileState& file, PendingWarning& warning) {
  AppConfig config = file.config;
  // Nothing is merged over a file that could not be read: the save would fail.
  if (file.kind == FileState::Kind::Failed || !merge_legacy_files(dir, config)) return config;
  // A failed save keeps both legacy files, so the next load merges them again.
  if (write_locked(config, dir, file, warning)) remove_legacy_files(dir);
  return config;
}

AppConfig load_locked(const std::filesystem::path& dir, FileState& file, PendingWarning& warning) {
  file = read_config_state(dir);
  return merge_locked(dir, file, warning);
}

// The start-up line about a config.json that gave the defaults; nothing when
// it loaded (or there was none).
std::optional<std::string> set_aside_at_start(const std::filesystem::path& dir, FileState& file) {
  const std::string where = path_to_utf8(config_path(dir));
  if (file.kind == FileState::Kind::Failed) {
    return "无法读取配置文件 " + where + "：" + file.problem + "；本次使用默认设置";
  }
  if (file.kind != FileState::Kind::Invalid && file.kind != FileState::Kind::NotRegular) return std::nullopt;
  const std::string head = "配置文件 " + where + " 无效（" + file.problem + "），本次使用默认设置";
  if (auto moved = rename_replacing(config_path(dir), invalid_path(dir)); !moved) {
    return head + "；无法另存为 " + kInvalidConfigFileName + "：" + moved.error();
  }
  file = FileState{};
  return head + "；原文件已另存为 " + kInvalidConfigFileName;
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

StartupConfig load_config_at_start(const std::filesystem::path& program_dir) {
  return load_config_at_start(program_dir, CloudAddressRule::https_only);
}

StartupConfig load_config_at_start(const std::filesystem::path& program_dir, CloudAddressRule rule) {
  PendingWarning warning;
  StartupConfig loaded;
  {
    std::lock_guard lock(config_file_mutex());
    remove_stale_temporary_files(config_path(program_dir));
    FileState file = read_config_state(program_dir);
    loaded.warning = set_aside_at_start(program_dir, file);
    loaded.config = merge_locked(program_dir, file, warning);
  }
  report_secret_warning(warning);
  // The file keeps what it says until the working copy is saved next.
  loaded.refused_addresses = refuse_insecure_cloud_addresses(loaded.config, rule);
  return loaded;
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

Status update_config_file_if(const std::filesystem::path& program_dir,
                             const std::function<bool(AppConfig&)>& change) {
  PendingWarning warning;
  Status status;
  {
    std::lock_guard lock(config_file_mutex());
    FileState file;
    AppConfig config = load_locked(program_dir, file, warning);
    status = readable(file);
    if (status && change(config)) status = write_locked(config, program_dir, file, warning);
  }
  report_secret_warning(warning);
  return status;
}

Status update_config_file(const std::filesystem::path& program_dir,
                          const std::function<void(AppConfig&)>& change) {
  return update_config_file_if(program_dir, [&](AppConfig& config) {
    change(config);
    return true;
  });
}

}  // namespace qlws
