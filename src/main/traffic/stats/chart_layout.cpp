#include "main/traffic/stats/chart_layout.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "common/time/utc8.hpp"

namespace qlws {

namespace {

// `value` × `span` / `whole`, rounded half up; 128 bits, since a count times
// a pixel height can pass 64.
int scaled(std::uint64_t value, int span, std::uint64_t whole) {
  const auto product = static_cast<unsigned __int128>(value) * static_cast<unsigned>(std::max(span, 0));
  return static_cast<int>((product + whole / 2) / whole);
}

std::uint64_t rounded_quotient(std::uint64_t value, std::uint64_t divisor) {
  return value / divisor + (value % divisor * 2 >= divisor ? 1 : 0);
}

// "12" for 120 tenths, "1.2" for 12.
std::string tenths_text(std::uint64_t tenths) {
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
  }
  return text;
}

}  // namespace

std::uint64_t nice_axis_max(std::uint64_t largest) {
  if (largest <= 1) return 1;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (std::uint64_t power = 1;; power *= 10) {
    for (std::uint64_t step : {1u, 2u, 5u}) {
      if (power > kMax / step) return largest;
      if (step * power >= largest) return step * power;
    }
    if (power > kMax / 10) return largest;
  }
}

std::vector<std::uint64_t> axis_tick_values(std::uint64_t axis_max) {
  if (axis_max % 2 != 0) return {0, axis_max};
  return {0, axis_max / 2, axis_max};
}

std::vector<BarLabel> hour_labels(std::int64_t made_at) {
  const unsigned now = utc8_clock_hour(made_at);
  std::vector<BarLabel> labels;
  for (std::size_t bar = 0; bar < 24; ++bar) {
    // The last bar is the hour now, the first the hour after it a day ago.
    const unsigned hour = (now + 1 + static_cast<unsigned>(bar)) % 24;
    if (hour % 3 == 0) labels.push_back({bar, std::to_string(hour) + "时"});
  }
  return labels;
}

std::vector<BarLabel> day_labels(std::int64_t made_at, std::size_t days, std::size_t every) {
  std::vector<BarLabel> labels;
  if (days == 0) return labels;
  const std::size_t step = every == 0 ? days : every;
  const std::int64_t today = utc8_day(made_at);
  for (std::size_t back = 0; back < days; back += step) {
    // "MM-DD": the last five of "YYYY-MM-DD" (the clamped end of time is
    // in the year 10000 of UTC+8).
    const std::string date = utc8_date_text(today - static_cast<std::int64_t>(back));
    labels.push_back({days - 1 - back, date.substr(date.size() - 5)});
  }
  std::ranges::reverse(labels);
  return labels;
}

ChartLayout layout_bar_chart(std::span<const std::uint64_t> values, ChartRect plot,
                             std::span<const BarLabel> labels) {
  ChartLayout layout;
  layout.plot = plot;
  layout.axis_max = nice_axis_max(values.empty() ? 0 : *std::ranges::max_element(values));
  const int height = plot.height();
  for (std::uint64_t tick : axis_tick_values(layout.axis_max)) {
    layout.ticks.push_back({tick, plot.bottom - scaled(tick, height, layout.axis_max), short_count_text(tick)});
  }
  const auto count = static_cast<int>(values.size());
  if (count == 0) return layout;
  // Every bar is as wide as the narrowest share, centred in its own share,
  // so that no bar is a pixel wider than its neighbours.
  const int share = plot.width() / count;
  const int gap = std::max(1, share / 6);
  const int bar_width = std::max(1, share - 2 * gap);
  auto centre = [&](int i) {
    const int from = plot.left + i * plot.width() / count;
    const int to = plot.left + (i + 1) * plot.width() / count;
    return (from + to) / 2;
  };
  for (int i = 0; i < count; ++i) {
    const std::uint64_t value = values[static_cast<std::size_t>(i)];
    int bar_height = scaled(value, height, layout.axis_max);
    if (value > 0 && bar_height == 0) bar_height = 1;  // a quiet hour still shows
    const int left = centre(i) - bar_width / 2;
    layout.bars.push_back({value, {left, plot.bottom - bar_height, left + bar_width, plot.bottom}});
  }
  for (const BarLabel& label : labels) {
    if (label.bar >= values.size()) continue;
    layout.labels.push_back({label.bar, centre(static_cast<int>(label.bar)), label.text});
  }
  return layout;
}

std::string short_count_text(std::uint64_t value) {
  constexpr std::uint64_t kWan = 10'000;
  constexpr std::uint64_t kYi = 100'000'000;
  if (value < kWan) return std::to_string(value);
  if (value < kYi) {
    const std::uint64_t tenths = rounded_quotient(value, kWan / 10);
    if (tenths < 100) return tenths_text(tenths) + "万";
    // A value that rounds to 10000万 is written as 1亿 below.
    const std::uint64_t whole = rounded_quotient(value, kWan);
    if (whole < 10'000) return std::to_string(whole) + "万";
  }
  const std::uint64_t tenths = rounded_quotient(value, kYi / 10);
  if (tenths < 100) return tenths_text(tenths) + "亿";
  return std::to_string(rounded_quotient(value, kYi)) + "亿";
}

std::string grouped_count_text(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string byte_total_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  constexpr std::array<std::string_view, 4> kUnits = {"KB", "MB", "GB", "TB"};
  // Tenths of the unit in integers, so that every platform writes the same;
  // a value that rounds to 1024.0 of one unit is 1.0 of the next.
  std::size_t unit = 0;
  unsigned __int128 scale = 1024;
  auto tenths = [&] { return (static_cast<unsigned __int128>(bytes) * 10 + scale / 2) / scale; };
  while (unit + 1 < kUnits.size() && tenths() >= 10240) {
    ++unit;
    scale *= 1024;
  }
  const auto t = static_cast<std::uint64_t>(tenths());
  return std::to_string(t / 10) + "." + std::to_string(t % 10) + " " + std::string(kUnits[unit]);
}

}  // namespace qlws
