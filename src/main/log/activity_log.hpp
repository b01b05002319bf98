// The activity log: time-stamped, coloured lines that tell the operator what
// happened. This is the model; front ends render its styled runs (the window
// into its rich-edit panel, the console onto the terminal) through a LogView.
//
// Positions count characters the way the window's rich-edit panel does: UTF-16
// code units, with a line break (CR LF) counting as one character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/log/log_level.hpp"

namespace qlws {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kLogRed{200, 30, 30};
inline constexpr Rgb kLogGreen{0, 140, 0};
inline constexpr Rgb kLogBlue{30, 110, 200};

// A piece of log text in one style. Line breaks inside are CR LF.
struct LogRun {
  std::string text;
  Rgb colour;
  bool underline = false;
  LogLevel level = LogLevel::Info;  // of the line the run belongs to
  LogSource source = LogSource::Program;
};

struct LinkRange {
  std::string target;
  std::size_t start = 0;  // inclusive
  std::size_t end = 0;    // exclusive
};

// Where the runs go. The log calls it on the UI thread only.
class LogView {
 public:
  virtual ~LogView() = default;
  virtual void log_inserted(const LogRun& run) = 0;
  // The first `characters` after the first `keep` characters were dropped.
  virtual void log_trimmed(std::size_t keep, std::size_t characters) = 0;
  // The first `characters` (the welcome line, with the links) stay for good.
  virtual void log_pinned(std::size_t /*characters*/) {}
};

// Colour of a level-0..2 line by its keywords: failure words first, then
// success words, else blue. Level 3 is always red.
Rgb line_colour(LogLevel level, std::string_view text);

// Colour of a line a serving thread wrote about the traffic it answered. Such
// a line names what came from outside (the file, the URL, the client's
// method), so no keyword counts: the colour is what happened. A warning (a
// refused request, an HTTP error) is red; so is a request line whose status,
// the number after the last "，返回 " that ends the line, is 400 or more (a
// file that could not be read); every other line is blue.
Rgb traffic_line_colour(LogLevel level, std::string_view text);

// LF → CR LF, then CR CR LF → CR LF.
std::string normalise_line_breaks(std::string_view text);

// Characters of `text` as the rich-edit panel counts them.
std::size_t panel_length(std::string_view text);

class ActivityLog {
 public:
  using Clock = std::function<std::uint64_t()>;  // ticks since 1601 (utc8.hpp)

  // The welcome line and the newest `max_entries` entries after it are kept,
  // so a server that logs every request for months neither grows without
  // bound nor slows its window down.
  static constexpr std::size_t kMaxEntries = 20'000;

  explicit ActivityLog(Clock clock = {}, std::size_t max_entries = kMaxEntries);

  void set_view(LogView* view) { view_ = view; }

  // One time-stamped line.
  void append(LogLevel level, std::string_view text, LogSource source = LogSource::Program);
  // Raw text at the end in one style; returns its start and end positions.
  std::pair<std::size_t, std::size_t> insert_styled(std::string_view text, Rgb colour, bool underline);
  // The first line, with its two links (the maker's site, the user group).
  void write_welcome();
  // Target of the first link range that contains `position`.
  std::optional<std::string> link_at(std::size_t position) const;

  // Every kept run, oldest first (for a front end that renders from scratch).
  std::vector<LogRun> runs() const;
  std::size_t length() const { return length_; }
  std::size_t entry_count() const { return entries_.size(); }
  // Warnings of the program's own appended so far (not the services' traffic).
  std::size_t program_warnings() const { return program_warnings_; }

 private:
  // A line of the log; most are one run, the welcome line has several.
  struct Entry {
    LogRun first;
    std::vector<LogRun> more;  // after the first
    std::size_t runs = 0;
    std::size_t length = 0;
    bool closed = false;  // ends with a line break
  };

  const std::string& time_stamp() const;
  std::pair<std::size_t, std::size_t> insert_run(LogRun run);
  void trim();

  Clock clock_;
  mutable std::uint64_t stamp_second_ = 0;
  mutable std::string stamp_;
  std::size_t max_entries_;
  std::size_t program_warnings_ = 0;
  LogView* view_ = nullptr;
  std::deque<Entry> entries_;
  bool has_welcome_ = false;
  std::size_t length_ = 0;
  std::vector<LinkRange> links_;
};

}  // namespace qlws
