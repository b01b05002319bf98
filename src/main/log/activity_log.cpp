#include "main/log/activity_log.hpp"

#include <array>
#include <cstdio>

#include "common/text/utf8.hpp"
#include "common/time/utc8.hpp"
#include "common/product.hpp"

namespace qlws {

namespace {

constexpr std::array<std::string_view, 11> kFailureWords = {
    "失败", "错误", "拒绝", "已停止", "未启动", "未运行", "未开启", "未登录", "未能", "警告", "非法"};
constexpr std::array<std::string_view, 6> kSuccessWords = {
    "成功", "已启动", "已复制", "已导入", "已删除", "已开启"};

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
  for (auto word : words) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

Rgb line_colour(LogLevel level, std::string_view text) {
  if (level == LogLevel::Warning) return kLogRed;
  if (contains_any(text, kFailureWords)) return kLogRed;
  if (contains_any(text, kSuccessWords)) return kLogGreen;
  return kLogBlue;
}

std::string normalise_line_breaks(std::string_view text) {
  // Most lines already end in a lone CR LF: nothing to change.
  bool already = true;
  for (std::size_t i = 0; i < text.size() && already; ++i) {
    if (text[i] == '\n') already = i > 0 && text[i - 1] == '\r' && (i < 2 || text[i - 2] != '\r');
  }
  if (already) return std::string(text);
  std::string crlf;
  crlf.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') crlf += "\r\n";
    else crlf.push_back(c);
  }
  std::string out;
  out.reserve(crlf.size());
  for (std::size_t i = 0; i < crlf.size(); ++i) {
    if (crlf.compare(i, 3, "\r\r\n") == 0) continue;  // the first CR of CR CR LF goes
    out.push_back(crlf[i]);
  }
  return out;
}

std::size_t panel_length(std::string_view text) {
  // Every lead byte starts one UTF-16 unit, a four-byte sequence two; the LF
  // of a CR LF adds nothing. (The log only ever holds valid UTF-8.)
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) ++n;
    if (c >= 0xF0) ++n;
    if (c == '\n' && i > 0 && text[i - 1] == '\r') --n;
  }
  return n;
}

ActivityLog::ActivityLog(Clock clock, std::size_t max_entries)
    : clock_(clock ? std::move(clock) : Clock(now_ticks)), max_entries_(max_entries) {}

std::string ActivityLog::time_stamp() const {
  // A busy server logs thousands of lines a second: format each second once.
  const std::uint64_t second = clock_() / kTicksPerSecond;
  if (second != stamp_second_ || stamp_.empty()) {
    const CivilTime t = to_utc8(second * kTicksPerSecond);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02u-%02u %02u:%02u:%02u", t.month, t.day, t.hour, t.minute,
                  t.second);
    stamp_ = buffer;
    stamp_second_ = second;
  }
  return stamp_;
}

void ActivityLog::append(LogLevel level, std::string_view text, LogSource source) {
  std::string line = "[" + time_stamp() + "] ";
  if (level == LogLevel::Warning) line += "[警告] ";
  line += text;
  line += "\r\n";
  insert_run({normalise_line_breaks(line), line_colour(level, text), false, level, source});
}

std::pair<std::size_t, std::size_t> ActivityLog::insert_styled(std::string_view text, Rgb colour,
                                                               bool underline) {
  return insert_run({normalise_line_breaks(text), colour, underline});
}

std::pair<std::size_t, std::size_t> ActivityLog::insert_run(LogRun run) {
  const std::size_t start = length_;
  const std::size_t added = panel_length(run.text);
  if (entries_.empty() || entries_.back().closed) entries_.emplace_back();
  Entry& entry = entries_.back();
  entry.length += added;
  entry.closed = run.text.ends_with("\r\n") || run.text.ends_with("\r");
  length_ += added;
  if (view_) view_->log_inserted(run);
  entry.runs.push_back(std::move(run));
  const std::size_t end = length_;
  trim();
  // Trimming only ever removes whole entries before the one just written.
  const std::size_t removed = end - length_;
  return {start - removed, end - removed};
}

void ActivityLog::trim() {
  const std::size_t pinned = has_welcome_ ? 1 : 0;
  while (entries_.size() > pinned + max_entries_ && entries_.size() > pinned + 1) {
    const std::size_t keep = pinned ? entries_.front().length : 0;
    const std::size_t gone = entries_[pinned].length;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pinned));
    length_ -= gone;
    // Links before the removed entry stay; later ones move up; none lies inside.
    std::erase_if(links_, [&](const LinkRange& link) { return link.end > keep && link.start < keep + gone; });
    for (auto& link : links_) {
      if (link.start >= keep + gone) {
        link.start -= gone;
        link.end -= gone;
      }
    }
    if (view_) view_->log_trimmed(keep, gone);
  }
}

void ActivityLog::write_welcome() {
  const bool first = entries_.empty();
  insert_styled("[" + time_stamp() + "] 欢迎使用 " + std::string(kProductTitle) + "，官网：", kLogBlue,
                false);
  auto site = insert_styled(maker_site_display_name(), kLogBlue, true);
  links_.push_back({maker_site_base() + "/", site.first, site.second});
  insert_styled(" 群号：", kLogBlue, false);
  auto group = insert_styled(kUserGroupNumber, kLogBlue, true);
  links_.push_back({user_group_url(), group.first, group.second});
  insert_styled("\r\n", kLogBlue, false);
  has_welcome_ = first;
  if (has_welcome_ && view_) view_->log_pinned(entries_.front().length);
}

std::optional<std::string> ActivityLog::link_at(std::size_t position) const {
  for (const auto& link : links_) {
    if (position >= link.start && position < link.end) return link.target;
  }
  return std::nullopt;
}

std::vector<LogRun> ActivityLog::runs() const {
  std::vector<LogRun> all;
  for (const auto& entry : entries_) all.insert(all.end(), entry.runs.begin(), entry.runs.end());
  return all;
}

}  // namespace qlws
