#include "main/win32/log_panel.hpp"

#include <windows.h>
#include <richedit.h>

#include "main/win32/wide.hpp"

namespace qlws::win {

namespace {

// Far above what the log model keeps; the model's cap bounds the panel.
constexpr LPARAM kTextLimit = 64 * 1024 * 1024;

bool same_style(const LogRun& a, const LogRun& b) { return a.colour == b.colour && a.underline == b.underline; }

void select(HWND panel, std::size_t start, std::size_t end) {
  CHARRANGE range{static_cast<LONG>(start), static_cast<LONG>(end)};
  SendMessageW(panel, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

// `text` without the characters [from, from + count), counted as the panel
// counts them (a CR LF is one).
std::string erase_characters(const std::string& text, std::size_t from, std::size_t count) {
  const std::wstring units = wide(text);
  std::wstring kept;
  std::size_t position = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const bool crlf = units[i] == L'\r' && i + 1 < units.size() && units[i + 1] == L'\n';
    const bool removed = position >= from && position < from + count;
    if (!removed) {
      kept += units[i];
      if (crlf) kept += units[i + 1];
    }
    if (crlf) ++i;
    ++position;
  }
  return narrow(kept);
}

// Removes the characters [from, from + count) of the runs' text taken
// together. Trimming removes whole log entries, so this drops whole runs;
// a run that is cut is cut by characters.
void erase_from_runs(std::vector<LogRun>& runs, std::size_t from, std::size_t count) {
  std::size_t start = 0;
  std::vector<LogRun> kept;
  for (LogRun& run : runs) {
    const std::size_t length = panel_length(run.text);
    const std::size_t end = start + length;
    if (end <= from || start >= from + count) {
      kept.push_back(std::move(run));
    } else if (start < from || end > from + count) {
      const std::size_t cut_from = from > start ? from - start : 0;
      const std::size_t cut_to = std::min(end, from + count) - start;
      run.text = erase_characters(run.text, cut_from, cut_to - cut_from);
      kept.push_back(std::move(run));
    }
    start = end;
  }
  runs = std::move(kept);
}

}  // namespace

void LogPanel::attach(HWND panel) {
  panel_ = panel;
  SendMessageW(panel_, EM_EXLIMITTEXT, 0, kTextLimit);
  SendMessageW(panel_, EM_SETUNDOLIMIT, 0, 0);  // read-only: an undo buffer would only grow
}

bool LogPanel::inserted(const LogRun& run) {
  pending_.push_back(run);
  if (flush_requested_) return false;
  flush_requested_ = true;
  return true;
}

void LogPanel::trimmed(std::size_t keep, std::size_t characters) {
  // The kept head (the welcome line) is the same for every trim; if it ever
  // were not, the trims so far are applied first.
  if (trim_ != 0 && keep != trim_keep_) flush();
  trim_keep_ = keep;
  trim_ += characters;
}

std::size_t LogPanel::text_length() const {
  GETTEXTLENGTHEX request{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const LRESULT length = SendMessageW(panel_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&request), 0);
  return length > 0 ? static_cast<std::size_t>(length) : 0;
}

void LogPanel::remove(std::size_t start, std::size_t end) {
  if (end <= start) return;
  select(panel_, start, end);
  SendMessageW(panel_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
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

void LogPanel::flush() {
  flush_requested_ = false;
  if (!panel_ || !has_pending()) return;
  std::vector<LogRun> runs = std::move(pending_);
  pending_.clear();
  SendMessageW(panel_, WM_SETREDRAW, FALSE, 0);
  if (trim_ != 0) {
    // The trims remove [keep, keep + trim) of the panel's text followed by
    // the pending runs: first from the panel, the rest from the runs (a batch
    // larger than the log keeps loses its own oldest lines too).
    const std::size_t in_panel = text_length();
    const std::size_t end = trim_keep_ + trim_;
    if (in_panel > trim_keep_) remove(trim_keep_, std::min(end, in_panel));
    const std::size_t runs_from = std::max(in_panel, trim_keep_);
    if (end > runs_from) erase_from_runs(runs, runs_from - in_panel, end - runs_from);
    trim_ = 0;
  }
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
  trim_ = 0;
  SendMessageW(panel_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  pending_ = runs;
  flush();
}

std::optional<std::size_t> LogPanel::position_at(POINT at) const {
  if (!panel_) return std::nullopt;
  POINTL point{at.x, at.y};
  const LRESULT position = SendMessageW(panel_, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point));
  if (position < 0) return std::nullopt;
  return static_cast<std::size_t>(position);
}

}  // namespace qlws::win
