// Linux-only checks of the access log's thread and of its removals: the
// writer thread's name as the system shows it, and a link that bears an
// access log file's name, which is never removed nor followed.
#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/paths.hpp"
#include "main/traffic/access_log/access_log.hpp"
#include "main/traffic/access_log/access_log_files.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::TempDir;
using test::write_file;

bool thread_named(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(tasks)) {
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string text;
    if (std::getline(comm, text) && text == name) found = true;
  }
  closedir(tasks);
  return found;
}

TEST(AccessLogThread, IsNamedAccessLogWhileItRuns) {
  TempDir dir;
  AccessLogOptions options;
  options.folder = dir / "访问日志";
  AccessLog log(std::move(options));
  log.flush();  // the thread has run a round, so it has named itself
  EXPECT_TRUE(thread_named("access-log"));
  log.stop();
  EXPECT_FALSE(thread_named("access-log"));
}

TEST(AccessLogFiles, ALinkOfAnExpiredNameIsNeitherRemovedNorFollowed) {
  TempDir dir;
  const auto folder = dir / "访问日志";
  write_file(dir / "elsewhere.log", "not the program's\n");
  std::filesystem::create_directories(folder);
  const auto link = folder / path_from_utf8("访问日志-2020-01-01.log");
  std::filesystem::create_symlink(dir / "elsewhere.log", link);

  EXPECT_TRUE(remove_expired_access_logs(folder, access_log_day(1798952944), 30).empty());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test::read_file(dir / "elsewhere.log"), "not the program's\n");
}

}  // namespace
}  // namespace qlws
