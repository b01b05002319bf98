#include "cloud/sync/cloud_record_store.hpp"

#include <utility>

#include "platform/exists_at.hpp"

namespace qlws {

namespace {

// An entry is written only while its local file is known to be there.
bool file_exists(const std::filesystem::path& path) {
  const auto there = exists_at(path);
  return there && *there;
}

}  // namespace

CloudRecordStore::CloudRecordStore(std::filesystem::path program_dir, CloudRecords records, std::string session_token)
    : program_dir_(std::move(program_dir)), state_(State{std::move(records), std::move(session_token)}) {}

std::shared_ptr<CloudRecordStore> CloudRecordStore::open(const std::filesystem::path& program_dir) {
  AppConfig file = load_config(program_dir);
  return std::make_shared<CloudRecordStore>(
      program_dir, CloudRecords{std::move(file.cloud_map), std::move(file.remote_cache)},
      file.list_token);
}

CloudRecords CloudRecordStore::records() const {
  return state_.with([](const State& state) { return state.records; });
}

CloudMap CloudRecordStore::map() const {
  return state_.with([](const State& state) { return state.records.map; });
}

std::optional<CloudEntry> CloudRecordStore::entry(const std::string& name) const {
  return state_.with([&](const State& state) -> std::optional<CloudEntry> {
    const auto it = state.records.map.find(name);
    if (it == state.records.map.end()) return std::nullopt;
    return it->second;
  });
}

void CloudRecordStore::set_session_token(std::string token) {
  state_.with([&](State& state) { state.session_token = std::move(token); });
}

template <class Change>
Status CloudRecordStore::change(Change&& change) {
  std::lock_guard writing(write_);
  std::optional<CloudRecords> changed = state_.with([&](State& state) -> std::optional<CloudRecords> {
    if (!change(state)) return std::nullopt;
    return state.records;
  });
  if (!changed) return {};
  return write(*changed);
}

Status CloudRecordStore::write(const CloudRecords& records) const {
  return update_config_file_if(program_dir_, [&](AppConfig& file) {
    if (file.cloud_map == records.map && file.remote_cache == records.cache) return false;
    file.cloud_map = records.map;
    file.remote_cache = records.cache;
    return true;
  });
}

void CloudRecordStore::put_entry_if(const std::string& name, const std::optional<CloudEntry>& basis,
                                    const CloudEntry& entry, const std::filesystem::path& local_file) {
  (void)change([&](State& state) {
    CloudMap& map = state.records.map;
    const auto it = map.find(name);
    const std::optional<CloudEntry> now = it == map.end() ? std::nullopt : std::optional<CloudEntry>(it->second);
    // Checked under the lock: a rename moves the entry only after the file
    // has its new name, so one of the two checks sees it.
    if (now != basis || !file_exists(local_file)) return false;
    map.insert_or_assign(name, entry);
    return true;
  });
}

void CloudRecordStore::put_entry(const std::string& name, const CloudEntry& entry,
                                 const std::filesystem::path& local_file) {
  (void)change([&](State& state) {
    if (!file_exists(local_file)) return false;
    state.records.map.insert_or_assign(name, entry);
    return true;
  });
}

void CloudRecordStore::remove_entry(const std::string& name, std::uint64_t id) {
  (void)change([&](State& state) {
    CloudMap& map = state.records.map;
    const auto it = map.find(name);
    if (it == map.end() || it->second.id != id) return false;
    map.erase(it);
    return true;
  });
}

void CloudRecordStore::remove_entries_of(std::uint64_t id) {
  (void)change([&](State& state) {
    return std::erase_if(state.records.map, [&](const auto& item) { return item.second.id == id; }) > 0;
  });
}

void CloudRecordStore::replace_cache(const std::string& token, std::vector<RemoteListItem> items) {
  (void)change([&](State& state) {
    if (token.empty() || state.session_token != token) return false;
    state.records.cache = std::move(items);
    return true;
  });
}

Status CloudRecordStore::move_entry(const std::string& from, const std::string& to) {
  return change([&](State& state) {
    auto entry = state.records.map.extract(from);
    if (entry.empty()) return false;
    state.records.map.insert_or_assign(to, std::move(entry.mapped()));
    return true;
  });
}

Status CloudRecordStore::clear_cache() {
  return change([](State& state) {
    if (state.records.cache.empty()) return false;
    state.records.cache.clear();
    return true;
  });
}

}  // namespace qlws
