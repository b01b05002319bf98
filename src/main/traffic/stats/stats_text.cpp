/*
 * Renders reports as terminal text: a table with one row per subject, or several lines on a single
 * one. Both forms take their derived figures from summarize() and mark estimated visitor counts
 * through the same helper, so they agree with each other. The detailed form ends with a bar chart
 * scaled to its own busiest hour.
 */
#include "main/traffic/stats/stats_text.hpp"

#include <algorithm>
#include <vector>

#include "common/text/text_columns.hpp"
#include "common/time/utc8.hpp"
#include "list_files/catalogue.hpp"
#include "main/traffic/stats/chart_layout.hpp"
#include "main/traffic/stats/stats_summary.hpp"

namespace qlws {

namespace {

constexpr std::array<std::string_view, 8> kBlocks = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

std::string clients_text(std::uint64_t clients, bool estimated) {
  return (estimated ? "约" : "") + std::to_string(clients);
}

// The name on the left, the figures right-aligned.
constexpr std::array<ColumnAlign, 7> kTableColumns = {ColumnAlign::Left,  ColumnAlign::Right, ColumnAlign::Right,
                                                      ColumnAlign::Right, ColumnAlign::Right, ColumnAlign::Right,
                                                      ColumnAlign::Right};

}  // namespace

std::string hour_chart(const std::array<std::uint64_t, 24>& per_hour) {
  const std::uint64_t max = *std::ranges::max_element(per_hour);
  std::string chart;
  for (std::uint64_t v : per_hour) {
    // This also guards the division below: when every hour is zero, max is zero too, and each hour
    // leaves the loop here.
    if (v == 0) {
      chart += ' ';
      continue;
    }
    // ceil(v * 8 / max), 1..8, without overflow.
    const auto level = static_cast<std::size_t>((static_cast<unsigned __int128>(v) * 8 + max - 1) / max);
    // With max 100, a count of 1 gives (8 + 99) / 100 = 1, the lowest block; 50 gives 499 / 100 =
    // 4; 100 gives 899 / 100 = 8, the full one. Since v is at least 1 and at most max, the index
    // stays within 0 to 7.
    chart += kBlocks[level - 1];
  }
  return chart;
}

std::string stats_table_text(std::span<const StatsReport> reports) {
  if (reports.empty()) return "尚无访问统计\n";
  std::vector<std::vector<std::string>> rows = {
      {"名称", "今日请求", "今日访客", "近24小时", "近30天", "总请求", "总流量"}};
  for (const StatsReport& r : reports) {
    const StatsSummary s = summarize(r);
    // The cells must keep the order of the header row and match kTableColumns in number.
    rows.push_back({r.title(), std::to_string(s.today_requests),
                    clients_text(s.today_clients, s.today_clients_estimated),
                    std::to_string(s.requests_last_24_hours), std::to_string(s.requests_last_30_days),
                    std::to_string(r.total_requests), byte_total_text(r.total_bytes)});
  }
  return aligned_columns(rows, kTableColumns);
}

std::string stats_detail_text(const StatsReport& r) {
  const StatsSummary s = summarize(r);
  std::string out = r.title() + "\n";
  out += "统计开始：";
  // Zero means nothing has been counted, so it must not be formatted as a time in 1970.
  out += r.counting_since == 0 ? std::string("尚无请求")
                               : time_text(ticks_from_unix_seconds(static_cast<std::uint64_t>(r.counting_since)));
  out += "\n总计：请求 " + std::to_string(r.total_requests) + "，流量 " + byte_total_text(r.total_bytes) + "\n";
  out += "今日：请求 " + std::to_string(s.today_requests) + "，访客 " +
         clients_text(s.today_clients, s.today_clients_estimated) + "，流量 " + byte_total_text(s.today_bytes) + "\n";
  out += "近24小时：请求 " + std::to_string(s.requests_last_24_hours) + "\n";
  out += "近30天：请求 " + std::to_string(s.requests_last_30_days) + "\n";
  // Connections are counted per service, so a list file would only show zeros here.
  if (r.is_service()) {
    out += "并发连接峰值：今日 " + std::to_string(s.today_peak_connections) + "，近24小时 " +
           std::to_string(s.peak_connections_last_24_hours) + "\n";
  }
  const unsigned last_hour = utc8_clock_hour(r.made_at);
  // The window starts one hour after the last hour's namesake of the day before: a last hour of 14
  // reads 15 to 14, and 23 wraps round to 0 to 23.
  out += "每小时请求（" + std::to_string((last_hour + 1) % 24) + "时至" + std::to_string(last_hour) + "时，最高 " +
         std::to_string(*std::ranges::max_element(r.per_hour)) + "）：\n";
  // The bars mark both ends of the chart, as quiet hours at the edges are spaces and would
  // otherwise be invisible.
  out += "|" + hour_chart(r.per_hour) + "|\n";
  return out;
}

}  // namespace qlws
