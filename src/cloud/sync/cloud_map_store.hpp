// The cloud map and the remote cache as the workers change them. Both belong
// to config.json, which the UI thread and other workers write as well, so
// each change is one read-change-write of the file applying that change
// alone: two workers running at once never undo each other's entries. No
// change is made while a request is in flight. Write failures are dropped:
// the next run reads whatever the file holds.
//
// A worker decides on what it read before its requests; by the time they
// are answered the operator may have renamed or deleted the file, deleted its
// cloud copy, or logged out. So every write checks, under the file's lock,
// that what it was based on still holds, and is dropped otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/app_config.hpp"

namespace qlws {

CloudMap read_cloud_map(const std::filesystem::path& program_dir);

// Puts `entry` under `name` when the map's entry there is still `basis` (the
// entry the worker's decision was based on; nothing for none) and the local
// file `local_file` still exists.
void put_cloud_entry_if(const std::filesystem::path& program_dir, const std::string& name,
                        const std::optional<CloudEntry>& basis, const CloudEntry& entry,
                        const std::filesystem::path& local_file);

// Puts `entry` under `name`, replacing any entry there, when the local file
// `local_file` still exists (a download: the file it just wrote).
void put_cloud_entry(const std::filesystem::path& program_dir, const std::string& name,
                     const CloudEntry& entry, const std::filesystem::path& local_file);

// Removes the entry of `name` if it still points at the cloud list `id` (an
// entry put there since, for a new copy, is kept).
void remove_cloud_entry(const std::filesystem::path& program_dir, const std::string& name,
                        std::uint64_t id);

// Removes every entry that points at the cloud list `id`.
void remove_cloud_entries_of(const std::filesystem::path& program_dir, std::uint64_t id);

// Replaces the remote cache when the file's session is still the one of
// `token`: after a logout, or a login with a new token, the lists of the
// ended session are not written back.
void replace_remote_cache(const std::filesystem::path& program_dir, const std::string& token,
                          std::vector<RemoteListItem> items);

}  // namespace qlws
