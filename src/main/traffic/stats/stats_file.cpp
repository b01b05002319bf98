/*
 * Moves the traffic statistics between memory and their file. load() reads and checks the whole
 * file before it hands anything to the store, and keep_aside() saves a file that cannot be used
 * under another name. When the file must stay as it is, they set held_, and save() then refuses
 * for as long as the object lives. So load() has to run before the first save(), which would
 * otherwise replace a file nobody has looked at.
 */
#include "main/traffic/stats/stats_file.hpp"

#include "common/paths.hpp"
#include "main/traffic/stats/stats_file_text.hpp"
#include "platform/durable_file.hpp"
#include "settings/config_file.hpp"

namespace qlws {

TrafficStatsFile::TrafficStatsFile(const std::filesystem::path& program_dir)
    : path_(program_dir / path_from_utf8(kTrafficStatsFileName)),
      damaged_path_(program_dir / path_from_utf8(kDamagedTrafficStatsFileName)) {}

std::optional<std::string> TrafficStatsFile::load(TrafficStats& stats, std::int64_t now_unix_seconds) {
  // Start-up, under the instance lock: no other writer can be half-way.
  remove_stale_temporary_files(path_);
  FileBytes file = read_whole_file(path_);
  switch (file.state) {
    case FileRead::Missing: return std::nullopt;
    case FileRead::NotRegular:
      held_ = std::string(kTrafficStatsFileName) + " 不是普通文件";
      return "访问统计文件 " + path_to_utf8(path_) + " 不是普通文件，本次运行不保存访问统计";
    case FileRead::Failed:
      held_ = "无法读取 " + std::string(kTrafficStatsFileName) + "：" + file.error;
      return "无法读取访问统计文件：" + file.error + "，文件保留原样，本次运行不保存访问统计";
    case FileRead::Read: break;
  }
  auto services = read_stats_file_text(file.bytes, now_unix_seconds);
  if (!services) return keep_aside(file.bytes, services.error());
  // Reached once the whole text has been accepted, so a damaged file leaves the store untouched.
  stats.restore(std::move(*services));
  return std::nullopt;
}

std::optional<std::string> TrafficStatsFile::keep_aside(const std::string& bytes, const std::string& why) {
  const std::string head = "访问统计文件无法使用（" + why + "），";
  const std::string tail = "，统计从零开始";
  // After the rename path_ is free and held_ stays unset, so the next save() starts a new file.
  if (rename_replacing(path_, damaged_path_)) return head + "已改名为 " + kDamagedTrafficStatsFileName + tail;
  // The rename fails where the file cannot be moved (its directory's rights,
  // say); a copy keeps the figures all the same.
  const Status copied = replace_file_contents(damaged_path_, bytes);
  // The damaged file is still at path_ here, but held_ stays unset: its bytes are in the copy, so
  // the next save() may replace it.
  if (copied) return head + "已复制为 " + kDamagedTrafficStatsFileName + tail;
  held_ = "无法另存损坏的 " + std::string(kTrafficStatsFileName) + "：" + copied.error();
  return head + "且无法另存（" + copied.error() + "），文件保留原样，本次运行不保存访问统计";
}

Status TrafficStatsFile::save(const TrafficStats& stats, std::int64_t now_unix_seconds) {
  if (held_) return fail("访问统计未保存：" + *held_);
  const std::string text = stats_file_text(stats.snapshot(), now_unix_seconds);
  if (auto written = replace_file_contents(path_, text); !written) {
    return fail("保存访问统计失败：" + written.error());
  }
  return {};
}

}  // namespace qlws
