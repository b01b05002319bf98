#include "main/win32/log_panel.hpp"

#include <richedit.h>

#include <algorithm>

#include "main/log/left_out_note.hpp"
#include "main/win32/wide.hpp"

namespace qlws::win {

namespace {

// Far above what the panel keeps.
constexpr LPARAM kTextLimit = 64 * 1024 * 1024;

bool same_style(const LogRun& a, const LogRun& b) { return a.colour == b.colour && a.underline == b.underline; }

void select(HWND panel, std::size_t start, std::size_t end) {
  CHARRANGE range{static_cast<LONG>(start), static_cast<LONG>(end)};
  SendMessageW(panel, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

bool ends_line(const std::string& text) { return text.ends_with("\r\n") || text.ends_with("\r"); }

}  // namespace

void LogPanel::attach(HWND panel) {
  panel_ = panel;
  SendMessageW(panel_, EM_EXLIMITTEXT, 0, kTextLimit);
  // No EM_SETUNDOLIMIT: every change here is made with "cannot be undone", so
  // no undo record is kept; and Wine's rich edit leaks on every insertion
  // once the undo limit is set to 0 (about 300 bytes a line, measured).
}

void LogPanel::add_run(std::deque<Line>& lines, const LogRun& run) {
  if (lines.empty() || lines.back().closed) {
    lines.emplace_back();
    lines.back().traffic = run.source == LogSource::Traffic;
  }
  Line& line = lines.back();
  line.length += panel_length(run.text);
  line.closed = ends_line(run.text);
  line.runs.push_back(run);
}

std::size_t LogPanel::traffic_lines(const std::deque<Line>& lines) {
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const Line& l) { return l.traffic; }));
}

void LogPanel::drop_oldest_traffic(std::deque<Line>& lines, std::size_t count) {
  for (auto it = lines.begin(); count > 0 && it != lines.end();) {
    if (it->traffic && it->closed) {
      it = lines.erase(it);
      --count;
    } else {
      ++it;
    }
  }
}

bool LogPanel::inserted(const LogRun& run) {
  // More request lines than a flush shows: the oldest waiting one goes now,
  // so a flood costs neither memory nor copying.
  if (panel_ && run.source == LogSource::Traffic && (pending_.empty() || pending_.back().closed) &&
      traffic_lines(pending_) >= kMaxLinesPerFlush) {
    drop_oldest_traffic(pending_, 1);
    ++left_out_;
  }
  add_run(pending_, run);
  if (flush_requested_) return false;
  flush_requested_ = true;
  return true;
}

void LogPanel::pinned(std::size_t characters) {
  // The head is the welcome line, the first the log wrote; it is on its way
  // to the panel (or there already when the panel was filled).
  head_ = characters;
  head_pending_ = shown_.empty() && text_length() == 0;
}

std::size_t LogPanel::text_length() const {
  if (!panel_) return 0;
  GETTEXTLENGTHEX request{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const LRESULT length = SendMessageW(panel_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&request), 0);
  return length > 0 ? static_cast<std::size_t>(length) : 0;
}

void LogPanel::append(const std::vector<LogRun>& runs) {
  std::size_t i = 0;
  while (i < runs.size()) {
    std::string text = runs[i].text;
    std::size_t j = i + 1;
    while (j < runs.size() && same_style(runs[j], runs[i])) text += runs[j++].text;
    const std::size_t end = text_length();
    select(panel_, end, end);
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR | CFM_UNDERLINE;
    format.dwEffects = runs[i].underline ? CFE_UNDERLINE : 0;
    format.crTextColor = RGB(runs[i].colour.r, runs[i].colour.g, runs[i].colour.b);
    SendMessageW(panel_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    const std::wstring units = wide(text);
    SendMessageW(panel_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(units.c_str()));
    i = j;
  }
}

void LogPanel::trim_top() {
  // Each removed line costs in proportion to the lines kept, so lines go as
  // they come: a flush removes as many as it adds, no more.
  if (shown_.size() <= kMaxLines) return;
  std::size_t characters = 0;
  while (shown_.size() > kMaxLines) {
    characters += shown_.front();
    shown_.pop_front();
  }
  select(panel_, head_, head_ + characters);
  SendMessageW(panel_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
}

void LogPanel::flush() {
  flush_requested_ = false;
  if (!panel_ || pending_.empty()) return;
  std::deque<Line> lines = std::move(pending_);
  pending_.clear();
  // A line still being written stays for the next flush.
  if (!lines.back().closed) {
    pending_.push_back(std::move(lines.back()));
    lines.pop_back();
  }
  std::vector<LogRun> runs;
  if (head_pending_ && !lines.empty()) {
    // The welcome line: its runs go in whole, ahead of any limit.
    std::size_t taken = 0;
    while (!lines.empty() && taken < head_) {
      taken += lines.front().length;
      runs.insert(runs.end(), lines.front().runs.begin(), lines.front().runs.end());
      lines.pop_front();
    }
    head_pending_ = false;
  }
  std::size_t left_out = left_out_;
  left_out_ = 0;
  const std::size_t traffic = traffic_lines(lines);
  if (left_out > 0 || traffic > kMaxLinesPerFlush) {
    const std::size_t more = traffic > kMaxLinesPerFlush - 1 ? traffic - (kMaxLinesPerFlush - 1) : 0;
    drop_oldest_traffic(lines, more);
    left_out += more;
    Line note;
    note.runs.push_back({left_out_note(left_out) + "\r\n", kLogBlue, false});
    note.length = panel_length(note.runs.back().text);
    lines.push_front(std::move(note));
  }
  for (Line& line : lines) {
    runs.insert(runs.end(), std::make_move_iterator(line.runs.begin()), std::make_move_iterator(line.runs.end()));
    shown_.push_back(line.length);
  }
  if (runs.empty()) return;
  SendMessageW(panel_, WM_SETREDRAW, FALSE, 0);
  trim_top();
  append(runs);
  const std::size_t end = text_length();
  select(panel_, end, end);
  SendMessageW(panel_, EM_SCROLLCARET, 0, 0);
  SendMessageW(panel_, WM_SETREDRAW, TRUE, 0);
  SendMessageW(panel_, WM_VSCROLL, SB_BOTTOM, 0);
  InvalidateRect(panel_, nullptr, TRUE);
}

void LogPanel::fill(const std::vector<LogRun>& runs) {
  if (!panel_) return;
  pending_.clear();
  shown_.clear();
  left_out_ = 0;
  SendMessageW(panel_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  std::deque<Line> lines;
  for (const LogRun& run : runs) add_run(lines, run);
  std::vector<LogRun> all;
  for (std::size_t taken = 0; head_ > 0 && taken < head_ && !lines.empty(); lines.pop_front()) {
    taken += lines.front().length;
    all.insert(all.end(), lines.front().runs.begin(), lines.front().runs.end());
  }
  head_pending_ = false;
  // Only the newest lines: the older ones would go at the first trim. This
  // happens once, when the window is built, so it is one batch whatever its size.
  while (lines.size() > kMaxLines) lines.pop_front();
  for (const Line& line : lines) {
    all.insert(all.end(), line.runs.begin(), line.runs.end());
    shown_.push_back(line.length);
  }
  SendMessageW(panel_, WM_SETREDRAW, FALSE, 0);
  append(all);
  SendMessageW(panel_, WM_SETREDRAW, TRUE, 0);
  SendMessageW(panel_, WM_VSCROLL, SB_BOTTOM, 0);
  InvalidateRect(panel_, nullptr, TRUE);
  flush_requested_ = false;
}

std::optional<std::size_t> LogPanel::position_at(POINT at) const {
  if (!panel_) return std::nullopt;
  POINTL point{at.x, at.y};
  const LRESULT position = SendMessageW(panel_, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point));
  if (position < 0) return std::nullopt;
  return static_cast<std::size_t>(position);
}

}  // namespace qlws::win
