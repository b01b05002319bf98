// The activity log's rich-edit panel. It shows the welcome line (kept for
// good: its links) and the newest lines of the log model, applied in one
// batch per tick: each run of one style goes in with one insertion, redrawing
// is off during the batch and the panel scrolls once at the end.
//
// A rich edit costs time for every line it takes, and removing lines at the
// top costs, for each line removed, time in proportion to the lines kept
// (under Wine about 0.4 ms a line at 1,000 kept). So the panel is kept short
// and a tick shows a bounded number of lines: it holds the newest kMaxLines
// lines (the oldest go as new ones come, a few at each flush, never in one
// long removal), and when more than kMaxLinesPerFlush lines came since the
// last tick (a flood of requests), it shows the newest of them after one
// line that says how many were left out. Only request lines are left out:
// the program's own lines (a site that failed, a sync result) always show.
// The visit counters count them all; the window stays responsive whatever
// the load.
#pragma once

#include <windows.h>

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "main/log/activity_log.hpp"

namespace qlws::win {

class LogPanel {
 public:
  static constexpr std::size_t kMaxLines = 1000;
  static constexpr std::size_t kMaxLinesPerFlush = 20;

  // Takes the created rich-edit control (before any run is applied).
  void attach(HWND panel);
  HWND handle() const { return panel_; }

  // Takes a run; true for the first one since the last flush (the caller
  // then asks for a flush once the current command is done).
  bool inserted(const LogRun& run);
  // The log's first `characters` stay for good (the welcome line).
  void pinned(std::size_t characters);
  // Applies what came since the last flush; nothing without a panel.
  void flush();
  // Replaces the panel's text with the newest of `runs` (a panel made after
  // lines were logged).
  void fill(const std::vector<LogRun>& runs);

  // The character at a point of the panel's client area. The pinned head
  // (where the links are) is at the same positions as in the log model.
  std::optional<std::size_t> position_at(POINT point) const;
  // Lines in the panel after the pinned head.
  std::size_t line_count() const { return shown_.size(); }

 private:
  struct Line {
    std::vector<LogRun> runs;
    std::size_t length = 0;  // characters as the panel counts them
    bool closed = false;     // ends with a line break
    bool traffic = false;    // a request line, which a flood may leave out
  };

  static void add_run(std::deque<Line>& lines, const LogRun& run);
  static std::size_t traffic_lines(const std::deque<Line>& lines);
  // Removes the oldest `count` closed request lines of `lines`.
  static void drop_oldest_traffic(std::deque<Line>& lines, std::size_t count);
  std::size_t text_length() const;
  void append(const std::vector<LogRun>& runs);
  void trim_top();

  HWND panel_ = nullptr;
  std::deque<Line> pending_;
  std::size_t left_out_ = 0;  // lines dropped from pending_ since the last flush
  std::deque<std::size_t> shown_;  // lengths of the lines after the head
  std::size_t head_ = 0;           // characters of the pinned head
  bool head_pending_ = false;      // the next lines to arrive are the head
  bool flush_requested_ = false;
};

}  // namespace qlws::win
