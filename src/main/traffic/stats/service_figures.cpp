/*
 * Adds each answered request to its service and, for the list service, to the list file visited as
 * well. file() finds or makes a file's figures and holds the map to its bound, while trim_files()
 * brings an overfull map back to it. Both drop the file with the smallest last_request.
 */
#include "main/traffic/stats/service_figures.hpp"

#include <algorithm>

#include "common/names/visit_key.hpp"

namespace qlws {

namespace {

using FileMap = std::map<std::string, SubjectFigures, std::less<>>;

// Scans the whole map; on a tie the first key goes. The map must not be empty, since erase()
// cannot take end(); both callers check the size first.
FileMap::iterator least_recent(FileMap& files) {
  return std::ranges::min_element(files, {}, [](const auto& entry) { return entry.second.last_request; });
}

}  // namespace

void ServiceFigures::record(std::int64_t unix_seconds, std::uint64_t bytes,
                            std::optional<std::uint64_t> client, std::optional<std::string_view> visit) {
  service.record(unix_seconds, bytes, client);
  if (id.is_list() && visit && !visit->empty()) file(*visit).record(unix_seconds, bytes, client);
}

SubjectFigures& ServiceFigures::file(std::string_view key) {
  // Served paths use "/" already; a backslash (an ordinary character on
  // Linux) is read as the App's visit keys read it.
  std::string slashed;
  if (key.find('\\') != std::string_view::npos) {
    slashed = VisitKey(key).text();
    // The view now points into slashed, which is declared outside the block so that it outlives
    // the lookup and the insertion below.
    key = slashed;
  }
  if (auto it = files.find(key); it != files.end()) return it->second;
  // Room is made before the insertion, so the new entry, which has no request recorded yet, cannot
  // be the one dropped.
  if (files.size() >= kMaxListFileSubjects) files.erase(least_recent(files));
  return files.try_emplace(std::string(key), kExactClientsPerListFile).first->second;
}

void ServiceFigures::trim_files() {
  while (files.size() > kMaxListFileSubjects) files.erase(least_recent(files));
}

void ServiceFigures::age_to(std::int64_t unix_seconds) {
  service.age_to(unix_seconds);
  for (auto& [key, figures] : files) figures.age_to(unix_seconds);
}

}  // namespace qlws
