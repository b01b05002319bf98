// The activity log's rich-edit panel. Runs and trims from the log model are
// collected and applied in one batch per tick: the trimmed text leaves the top
// in one piece, each run of one style goes in with one insertion, redrawing is
// off during the batch and the panel scrolls once at the end. Character
// positions in the panel stay those of the model, so its link ranges hold.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "main/log/activity_log.hpp"

namespace qlws::win {

class LogPanel {
 public:
  // Takes the created rich-edit control (before any run is applied).
  void attach(HWND panel);
  HWND handle() const { return panel_; }

  // Takes a run; true for the first one since the last flush (the caller
  // then asks for a flush once the current command is done).
  bool inserted(const LogRun& run);
  void trimmed(std::size_t keep, std::size_t characters);
  bool has_pending() const { return !pending_.empty() || trim_ != 0; }
  // Applies what came since the last flush; nothing without a panel.
  void flush();
  // Replaces the panel's text with `runs` (a panel made after lines were logged).
  void fill(const std::vector<LogRun>& runs);

  // The character at a point of the panel's client area.
  std::optional<std::size_t> position_at(POINT point) const;

 private:
  std::size_t text_length() const;
  void remove(std::size_t start, std::size_t end);
  void append(const std::vector<LogRun>& runs);

  HWND panel_ = nullptr;
  std::vector<LogRun> pending_;
  std::size_t trim_keep_ = 0;
  std::size_t trim_ = 0;
  bool flush_requested_ = false;
};

}  // namespace qlws::win
