#include "main/log/activity_log.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "common/text/utf8.hpp"
#include "common/time/utc8.hpp"
#include "common/product.hpp"

namespace qlws {

namespace {

constexpr std::array<std::string_view, 11> kFailureWords = {
    "失败", "错误", "拒绝", "已停止", "未启动", "未运行", "未开启", "未登录", "未能", "警告", "非法"};
constexpr std::array<std::string_view, 6> kSuccessWords = {
    "成功", "已启动", "已复制", "已导入", "已删除", "已开启"};

// Every keyword begins with a three-byte character: its first three bytes,
// as one number, rule out most positions with one comparison.
struct Keyword {
  std::string_view word;
  std::uint32_t head = 0;
  bool failure = false;
};

constexpr std::uint32_t head_of(std::string_view bytes) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2]));
}

constexpr auto kKeywords = [] {
  std::array<Keyword, kFailureWords.size() + kSuccessWords.size()> all{};
  std::size_t n = 0;
  for (auto word : kFailureWords) all[n++] = {word, head_of(word), true};
  for (auto word : kSuccessWords) all[n++] = {word, head_of(word), false};
  return all;
}();

static_assert(std::endian::native == std::endian::little, "line_colour reads eight bytes as one number");
static_assert([] {
  for (const Keyword& k : kKeywords) {
    if ((static_cast<unsigned char>(k.word[0]) & 0xF0) != 0xE0) return false;
  }
  return true;
}(), "line_colour looks for keywords only where a three-byte character begins");

// A bit for each keyword's first three bytes, to pass over most of the
// other characters without trying every keyword.
constexpr unsigned head_bit(std::uint32_t head) { return (head * 0x9E3779B1u) >> 26; }

constexpr std::uint64_t kHeadFilter = [] {
  std::uint64_t bits = 0;
  for (const Keyword& k : kKeywords) bits |= std::uint64_t{1} << head_bit(k.head);
  return bits;
}();

}  // namespace

Rgb line_colour(LogLevel level, std::string_view text) {
  if (level == LogLevel::Warning) return kLogRed;
  // One pass over the text, trying the keywords wherever one could begin: a
  // line that holds any failure word is red, else one that holds any success
  // word green. A busy server colours thousands of lines a second.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  bool success = false;
  bool failure = false;
  const auto try_keywords_at = [&](std::size_t i) {
    const std::uint32_t head = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    if ((kHeadFilter >> head_bit(head) & 1) == 0) return;
    for (const Keyword& k : kKeywords) {
      if (k.head != head || !text.substr(i).starts_with(k.word)) continue;
      (k.failure ? failure : success) = true;
    }
  };
  // Every keyword begins with a byte 1110xxxx: eight bytes at a time, only
  // the positions of such bytes are tried.
  std::size_t i = 0;
  for (; i + 8 <= text.size() && !failure; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, bytes + i, 8);
    std::uint64_t leads = x & (x << 1) & (x << 2) & ~(x << 3) & 0x8080808080808080ull;
    for (; leads != 0 && !failure; leads &= leads - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(leads) / 8);
      if (at + 3 <= text.size()) try_keywords_at(at);
    }
  }
  for (; i + 3 <= text.size() && !failure; ++i) {
    if ((bytes[i] & 0xF0) == 0xE0) try_keywords_at(i);
  }
  if (failure) return kLogRed;
  return success ? kLogGreen : kLogBlue;
}

Rgb traffic_line_colour(LogLevel level, std::string_view text) {
  if (level == LogLevel::Warning) return kLogRed;
  // The program writes the status last: whatever the URL before it holds,
  // the line ends with "，返回 " and the digits of the status.
  constexpr std::string_view kStatusMark = "，返回 ";
  const std::size_t mark = text.rfind(kStatusMark);
  if (mark == std::string_view::npos) return kLogBlue;
  const std::string_view digits = text.substr(mark + kStatusMark.size());
  unsigned status = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
  if (error != std::errc() || end != digits.data() + digits.size()) return kLogBlue;
  return status >= 400 ? kLogRed : kLogBlue;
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
  // of a CR LF adds nothing. (The log only ever holds valid UTF-8.) Eight
  // bytes at a time: in each byte of the masks below only the top bit counts.
  constexpr std::uint64_t kTop = 0x8080808080808080ull;
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const auto top_bits = [](std::uint64_t m) { return static_cast<std::size_t>(((m >> 7) * kOnes) >> 56); };
  std::size_t n = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, text.data() + i, 8);
    const std::uint64_t continuation = x & ~(x << 1) & kTop;                // 10xxxxxx
    const std::uint64_t four_byte_lead = x & (x << 1) & (x << 2) & (x << 3) & kTop;  // 1111xxxx
    n += 8 - top_bits(continuation) + top_bits(four_byte_lead);
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) ++n;
    if (c >= 0xF0) ++n;
  }
  for (std::size_t lf = text.find('\n', 1); lf != std::string_view::npos; lf = text.find('\n', lf + 1)) {
    if (text[lf - 1] == '\r') --n;
  }
  return n;
}

ActivityLog::ActivityLog(Clock clock, std::size_t max_entries)
    : clock_(clock ? std::move(clock) : Clock(now_ticks)), max_entries_(max_entries) {}

const std::string& ActivityLog::time_stamp() const {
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
  constexpr std::string_view kWarningPrefix = "[警告] ";
  const std::string& stamp = time_stamp();
  const Rgb colour = source == LogSource::Traffic ? traffic_line_colour(level, text) : line_colour(level, text);
  LogRun run{{}, colour, false, level, source};
  if (level == LogLevel::Warning && source == LogSource::Program) ++program_warnings_;
  std::string& line = run.text;
  line.reserve(stamp.size() + kWarningPrefix.size() + text.size() + 5);
  line += '[';
  line += stamp;
  line += "] ";
  if (level == LogLevel::Warning) line += kWarningPrefix;
  line += text;
  line += "\r\n";
  // A text without a line break of its own needs no normalising.
  if (text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos) {
    line = normalise_line_breaks(line);
  }
  insert_run(std::move(run));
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
  if (entry.runs == 0) {
    entry.first = std::move(run);
  } else {
    entry.more.push_back(std::move(run));
  }
  ++entry.runs;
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
    // The oldest entry after the pinned one goes; the pinned one moves into its place.
    if (pinned) std::swap(entries_[0], entries_[1]);
    entries_.pop_front();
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
  for (const auto& entry : entries_) {
    if (entry.runs > 0) all.push_back(entry.first);
    all.insert(all.end(), entry.more.begin(), entry.more.end());
  }
  return all;
}

}  // namespace qlws
