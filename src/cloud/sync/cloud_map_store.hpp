// The cloud map and the remote cache as the workers change them. Both belong
// to config.json, which the UI thread and other workers write as well, so
// each change is one read-change-write of the file applying that change
// alone: two workers running at once never undo each other's entries. No
// change is made while a request is in flight. Write failures are dropped:
// the next run reads whatever the file holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "main/config/app_config.hpp"

namespace qlws {

CloudMap read_cloud_map(const std::filesystem::path& program_dir);

// Puts `entry` under `name`, replacing any entry there.
void put_cloud_entry(const std::filesystem::path& program_dir, const std::string& name,
                     const CloudEntry& entry);

// Removes the entry of `name` if it still points at the cloud list `id` (an
// entry put there since, for a new copy, is kept).
void remove_cloud_entry(const std::filesystem::path& program_dir, const std::string& name,
                        std::uint64_t id);

// Removes every entry that points at the cloud list `id`.
void remove_cloud_entries_of(const std::filesystem::path& program_dir, std::uint64_t id);

void replace_remote_cache(const std::filesystem::path& program_dir, std::vector<RemoteListItem> items);

}  // namespace qlws
