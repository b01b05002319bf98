// The access log: every request of every service as a line in the day file
// of its time (access_line.hpp has the line, access_log_files.hpp the files).
// Serving threads add their lines; one thread of its own, "access-log",
// writes them about once a second, so a serving thread never waits on the
// disk: adding copies the line into a buffer under a short lock. A disk that
// fails costs the log its lines past a bound, never the serving.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string_view>
#include <thread>

#include "common/guarded.hpp"
#include "main/traffic/access_log/access_log_files.hpp"
#include "main/traffic/access_log/access_log_writer.hpp"
#include "main/traffic/access_log/pending_lines.hpp"
#include "settings/app_config.hpp"

namespace qlws {

struct AccessLogOptions {
  // Where the day files go: access_log_folder(program directory).
  std::filesystem::path folder;
  // Days of files kept (config.json's access_log_days). 0: no access log at
  // all: no thread, no folder, add() drops every line at once, and the
  // files already there are left as they are.
  int days = kDefaultAccessLogDays;
  // Warnings and the recovery line, on the writer thread (at the latest
  // while stop() runs).
  AccessLogReport report;
  // Now as Unix seconds: the day whose old files are removed and the wait
  // after a failed write. Empty: the system clock.
  std::function<std::int64_t()> clock;
  // The wait after a failed write before the next try.
  std::int64_t retry_seconds = 30;
  // How often the writer writes what has gathered, and the size of pending
  // lines that makes it write at once.
  std::chrono::milliseconds write_interval{1000};
  std::size_t write_threshold = 64 * 1024;
  // Bytes pending at most (the writer's unwritten ones included); a line
  // that would go past is dropped and counted.
  std::size_t pending_limit = 16 * 1024 * 1024;
};

class AccessLog {
 public:
  explicit AccessLog(AccessLogOptions options);
  // stop().
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  // False when the options said 0 days: a serving thread need not format.
  bool enabled() const { return enabled_; }

  // From any thread: `line` (one complete line with its "\n", as
  // AccessLineFormat makes it) for the file of the UTC+8 day of
  // `unix_seconds`, the record's own time. Never waits for the disk.
  void add(std::int64_t unix_seconds, std::string_view line);

  // Has the writer make one round now and waits for it: what was added
  // before the call is written, unless a failed write's wait lasts. Waits on
  // the disk: for tests, never for a serving thread.
  void flush();

  // Writes what is pending (one try, even during a wait) and ends the writer
  // thread. Lines added afterwards are dropped. Safe to call more than once.
  void stop();

  // Lines refused so far: past the bound, or after stop().
  std::uint64_t dropped() const;

 private:
  void run(std::stop_token stop);
  // Takes what the serving threads added into `batch`, after what it holds
  // (`spare`, empty, lends its buffer); returns the count of dropped lines.
  std::uint64_t take_pending(PendingLines& batch, PendingLines& spare);
  std::int64_t now() const;

  // What the serving threads and the writer share.
  struct Shared {
    PendingLines pending;
    std::size_t held = 0;  // bytes the writer took and has not yet got into the files
    std::uint64_t dropped = 0;
    bool write_soon = false;  // pending passed the threshold
    bool stopping = false;    // the writer's last round has begun: adds are refused
    bool finished = false;
    std::uint64_t rounds_asked = 0;
    std::uint64_t rounds_done = 0;
  };

  const bool enabled_;
  AccessLogOptions options_;
  AccessLogWriter writer_;  // the writer thread's alone

  Guarded<Shared> shared_;
  std::condition_variable_any wake_;   // to the writer: write now, a flush
  std::condition_variable_any round_;  // from the writer: a round is done

  std::jthread thread_;  // started by the constructor when enabled; its stop ends the writer
};

}  // namespace qlws
