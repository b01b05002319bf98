#include "main/traffic/access_log/pending_lines.hpp"

#include <algorithm>

namespace qlws {

void PendingLines::add(std::int64_t day, std::string_view line) {
  text_ += line;
  // Lines of one day mostly follow each other; only around midnight do the
  // serving threads' lines of two days interleave and make more runs.
  if (!runs_.empty() && runs_.back().day == day) {
    runs_.back().end = text_.size();
  } else {
    runs_.push_back({day, text_.size()});
  }
}

void PendingLines::add(const PendingLines& other) {
  const std::size_t base = text_.size();
  text_ += other.text_;
  for (const Run& run : other.runs_) {
    if (!runs_.empty() && runs_.back().day == run.day) {
      runs_.back().end = base + run.end;
    } else {
      runs_.push_back({run.day, base + run.end});
    }
  }
}

void PendingLines::consume(std::size_t bytes) {
  bytes = std::min(bytes, text_.size());
  text_.erase(0, bytes);
  const auto done = std::find_if(runs_.begin(), runs_.end(), [&](const Run& run) { return run.end > bytes; });
  runs_.erase(runs_.begin(), done);
  for (Run& run : runs_) run.end -= bytes;
}

void PendingLines::clear() {
  text_.clear();
  runs_.clear();
}

void PendingLines::swap(PendingLines& other) noexcept {
  text_.swap(other.text_);
  runs_.swap(other.runs_);
}

}  // namespace qlws
