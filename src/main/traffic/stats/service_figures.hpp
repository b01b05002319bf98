// The figures of one service: the service as a whole and, for the list
// service, each list file by its visit key, at most kMaxListFileSubjects of
// them. Plain data guarded by the service's shard (traffic_stats.hpp).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "main/http/service_id.hpp"
#include "main/traffic/stats/subject_figures.hpp"

namespace qlws {

struct ServiceFigures {
  explicit ServiceFigures(ServiceId id) : id(std::move(id)) {}

  ServiceId id;
  SubjectFigures service{kExactClientsPerService};
  std::map<std::string, SubjectFigures, std::less<>> files;  // by visit key text

  // One answered request; `visit` is RequestRecord::visit, counted for its
  // file on the list service only (a site is counted as a whole).
  void record(std::int64_t unix_seconds, std::uint64_t bytes, std::optional<std::uint64_t> client,
              std::optional<std::string_view> visit);

  // The figures of a list file, made when new; at the bound the file
  // requested least recently is dropped for it.
  SubjectFigures& file(std::string_view key);

  // Drops the files past the bound, least recently requested first (a file
  // read in that holds more than this program keeps).
  void trim_files();
  void age_to(std::int64_t unix_seconds);

  bool operator==(const ServiceFigures&) const = default;
};

}  // namespace qlws
