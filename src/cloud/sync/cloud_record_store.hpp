// The cloud records of a run (the cloud map and the remote cache): one
// owner, in memory, that the UI thread reads and the cloud workers write
// through. Every change is made to the memory copy and written to
// config.json at once, the records whole, as a read-change-write of the
// file under its lock; a failed write leaves the change in memory for the
// next write that works. Reading never touches the disk.
//
// A worker decides on what it read before its requests; by the time they
// are answered the operator may have renamed or deleted the file, deleted its
// cloud copy, or logged out. So every write checks, under the store's lock,
// that what it was based on still holds, and is dropped otherwise. No change
// is made while a request is in flight.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/guarded.hpp"
#include "common/result.hpp"
#include "settings/cloud_records.hpp"

namespace qlws {

class CloudRecordStore {
 public:
  // The records given (those of config.json as the run began), and the
  // token of the session whose lists the cache may hold (empty: none).
  CloudRecordStore(std::filesystem::path program_dir, CloudRecords records, std::string session_token);
  // The records of config.json in `program_dir` as the file holds them now.
  static std::shared_ptr<CloudRecordStore> open(const std::filesystem::path& program_dir);

  CloudRecords records() const;
  CloudMap map() const;
  std::optional<CloudEntry> entry(const std::string& name) const;

  // A login or a logout: only workers of the session of `token` may write
  // the cache from now on.
  void set_session_token(std::string token);

  // Puts `entry` under `name` when the map's entry there is still `basis` (the
  // entry the worker's decision was based on; nothing for none) and the local
  // file `local_file` still exists.
  void put_entry_if(const std::string& name, const std::optional<CloudEntry>& basis, const CloudEntry& entry,
                    const std::filesystem::path& local_file);
  // Puts `entry` under `name`, replacing any entry there, when the local file
  // `local_file` still exists (a download: the file it just wrote).
  void put_entry(const std::string& name, const CloudEntry& entry, const std::filesystem::path& local_file);
  // Removes the entry of `name` if it still points at the cloud list `id` (an
  // entry put there since, for a new copy, is kept).
  void remove_entry(const std::string& name, std::uint64_t id);
  // Removes every entry that points at the cloud list `id`.
  void remove_entries_of(std::uint64_t id);
  // Replaces the remote cache when the session of `token` is still the
  // store's: after a logout, or a login with a new token, the lists of the
  // ended session are not written back.
  void replace_cache(const std::string& token, std::vector<RemoteListItem> items);

  // The operator's own changes (the UI thread): a local file renamed, and the
  // cache of a session that ended. The error is the file's, with the change
  // kept in memory.
  [[nodiscard]] Status move_entry(const std::string& from, const std::string& to);
  [[nodiscard]] Status clear_cache();

 private:
  struct State {
    CloudRecords records;
    std::string session_token;
  };
  // Applies `change` to the records under the lock; when it changed them,
  // writes them to config.json.
  template <class Change>
  Status change(Change&& change);
  Status write(const CloudRecords& records) const;

  const std::filesystem::path program_dir_;
  // Changes are made and written in one piece, so that the file never goes
  // back to an older copy.
  mutable std::mutex write_;
  Guarded<State> state_;
};

using SharedCloudRecords = std::shared_ptr<CloudRecordStore>;

}  // namespace qlws
