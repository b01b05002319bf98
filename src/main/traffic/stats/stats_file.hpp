// The statistics file of the program directory, 访问统计.json: read once at
// start-up, written whole on every save (to a temporary file, flushed, then
// renamed over it, as config.json is). Kept apart from config.json so that
// a save of the figures never touches the settings. UI thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "main/traffic/stats/traffic_stats.hpp"

namespace qlws {

inline constexpr const char* kTrafficStatsFileName = "访问统计.json";
// Where a damaged or foreign file is put, so that no figures are lost
// without a trace; a later damaged file replaces an earlier one there.
inline constexpr const char* kDamagedTrafficStatsFileName = "访问统计.json.damaged";

class TrafficStatsFile {
 public:
  explicit TrafficStatsFile(const std::filesystem::path& program_dir);

  // Reads the file into `stats` (before the services serve), its figures
  // aged to `now_unix_seconds`. Nothing for a file read or a file missing
  // (an empty store); otherwise `stats` is left as it was, and one line for
  // the log says why:
  // - damaged or foreign (not this program's, another version): renamed to
  //   kDamagedTrafficStatsFileName (or copied there when the rename fails);
  // - unreadable, not a regular file, or not to be kept aside: left where
  //   it is, and save() refuses to write over it for the rest of the run.
  std::optional<std::string> load(TrafficStats& stats, std::int64_t now_unix_seconds);

  // Writes every figure of `stats` at `now_unix_seconds`. The error is one
  // line: "保存访问统计失败：{system text}", or why no save is made.
  [[nodiscard]] Status save(const TrafficStats& stats, std::int64_t now_unix_seconds);

 private:
  std::optional<std::string> keep_aside(const std::string& bytes, const std::string& why);

  std::filesystem::path path_;
  std::filesystem::path damaged_path_;
  // Why the file at path_ must not be written over.
  std::optional<std::string> held_;
};

}  // namespace qlws
