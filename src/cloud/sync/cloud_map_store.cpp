// Single-change writes of the cloud map and the remote cache.
#include "cloud/sync/cloud_map_store.hpp"

#include <utility>

namespace qlws {

CloudMap read_cloud_map(const std::filesystem::path& program_dir) {
  return load_config(program_dir).cloud_map;
}

void put_cloud_entry(const std::filesystem::path& program_dir, const std::string& name,
                     const CloudEntry& entry) {
  (void)update_config_file(program_dir, [&](AppConfig& c) { c.cloud_map.insert_or_assign(name, entry); });
}

void remove_cloud_entry(const std::filesystem::path& program_dir, const std::string& name,
                        std::uint64_t id) {
  (void)update_config_file(program_dir, [&](AppConfig& c) {
    const auto it = c.cloud_map.find(name);
    if (it != c.cloud_map.end() && it->second.id == id) c.cloud_map.erase(it);
  });
}

void remove_cloud_entries_of(const std::filesystem::path& program_dir, std::uint64_t id) {
  (void)update_config_file(program_dir, [&](AppConfig& c) {
    std::erase_if(c.cloud_map, [&](const auto& item) { return item.second.id == id; });
  });
}

void replace_remote_cache(const std::filesystem::path& program_dir, std::vector<RemoteListItem> items) {
  (void)update_config_file(program_dir, [&](AppConfig& c) { c.remote_cache = std::move(items); });
}

}  // namespace qlws
