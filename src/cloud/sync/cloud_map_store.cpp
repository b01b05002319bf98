// Single-change writes of the cloud map and the remote cache.
#include "cloud/sync/cloud_map_store.hpp"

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

CloudMap read_cloud_map(const std::filesystem::path& program_dir) {
  return load_config(program_dir).cloud_map;
}

void put_cloud_entry_if(const std::filesystem::path& program_dir, const std::string& name,
                        const std::optional<CloudEntry>& basis, const CloudEntry& entry,
                        const std::filesystem::path& local_file) {
  (void)update_config_file_if(program_dir, [&](AppConfig& c) {
    const auto it = c.cloud_map.find(name);
    const std::optional<CloudEntry> now =
        it == c.cloud_map.end() ? std::nullopt : std::optional<CloudEntry>(it->second);
    // Checked under the lock: a rename moves the entry only after the file
    // has its new name, so one of the two checks sees it.
    if (now != basis || !file_exists(local_file)) return false;
    c.cloud_map.insert_or_assign(name, entry);
    return true;
  });
}

void put_cloud_entry(const std::filesystem::path& program_dir, const std::string& name,
                     const CloudEntry& entry, const std::filesystem::path& local_file) {
  (void)update_config_file_if(program_dir, [&](AppConfig& c) {
    if (!file_exists(local_file)) return false;
    c.cloud_map.insert_or_assign(name, entry);
    return true;
  });
}

void remove_cloud_entry(const std::filesystem::path& program_dir, const std::string& name,
                        std::uint64_t id) {
  (void)update_config_file_if(program_dir, [&](AppConfig& c) {
    const auto it = c.cloud_map.find(name);
    if (it == c.cloud_map.end() || it->second.id != id) return false;
    c.cloud_map.erase(it);
    return true;
  });
}

void remove_cloud_entries_of(const std::filesystem::path& program_dir, std::uint64_t id) {
  (void)update_config_file_if(program_dir, [&](AppConfig& c) {
    return std::erase_if(c.cloud_map, [&](const auto& item) { return item.second.id == id; }) > 0;
  });
}

void replace_remote_cache(const std::filesystem::path& program_dir, const std::string& token,
                          std::vector<RemoteListItem> items) {
  (void)update_config_file_if(program_dir, [&](AppConfig& c) {
    if (token.empty() || c.list_token != token) return false;
    c.remote_cache = std::move(items);
    return true;
  });
}

}  // namespace qlws
