// The cloud workers. Each is a plain function meant to run on a thread of its
// own (start_worker): it receives only copies of what it needs, talks to the
// UI thread only through the sender, and sends exactly one event when it
// ends. It holds no lock while a request is in flight, and every change it
// makes to the cloud map or the remote cache goes through the run's cloud
// record store (cloud_record_store.hpp), which writes it to config.json. The program may exit while a
// worker runs: the worker's copies stay valid, and its event is dropped once
// nobody receives any more.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "cloud/client/cloud_settings.hpp"
#include "cloud/cloud_event.hpp"
#include "cloud/sync/cloud_record_store.hpp"

namespace qlws {

// Every .txt file of the catalogue, one after the other; then the remote
// cache and the quota. Sends SyncFinished.
void sync_all(const CloudSettings& settings, const SharedCloudRecords& records,
              const std::filesystem::path& list_dir, const CloudReporter& events);

// One file (`name` is its rel_name); then the remote cache and the quota.
// Sends FileSynced.
void sync_one(const CloudSettings& settings, const SharedCloudRecords& records,
              const std::filesystem::path& list_dir, const std::string& name,
              const CloudReporter& events);

// The cloud copy of a local file that was just deleted. Sends CloudDeleted
// with the file's name; a failed deletion keeps the map entry.
void delete_cloud_copy(const CloudSettings& settings, const SharedCloudRecords& records,
                       const std::string& name, const CloudReporter& events);

// A cloud list without local file; every map entry pointing at it goes too.
// Sends CloudDeleted with the list's name.
void delete_cloud_list(const CloudSettings& settings, const SharedCloudRecords& records,
                       std::uint64_t id, const std::string& name, const CloudReporter& events);

// Writes a cloud list into the list directory under a free name derived from
// its own and records it in the map. Sends Downloaded with the list's name and
// the relative name written.
void download_cloud_list(const CloudSettings& settings, const SharedCloudRecords& records,
                         const std::filesystem::path& list_dir, std::uint64_t id, const std::string& name,
                         const std::string& access_suffix, const CloudReporter& events);

// list_login with the typed credentials (settings.api_base; no token). Sends
// LoginSucceeded (the answer's user name or the typed one, the answer's files
// address or the default one) or LoginFailed.
void login_worker(const CloudSettings& settings, const std::string& username, const std::string& password,
                  const CloudReporter& events);

}  // namespace qlws
