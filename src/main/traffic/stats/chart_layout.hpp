// The geometry of the statistics window's bar charts, in 96-DPI pixels: bars
// scaled against a round axis maximum, the value axis's ticks with their
// labels, and which bars carry a time label under them. Portable, so that
// what the window draws is worked out and tested on Linux; the window only
// paints it. The short texts of the axis and the totals live here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qlws {

// A rectangle as GDI has it: right and bottom are outside.
struct ChartRect {
  int left = 0, top = 0, right = 0, bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ChartRect&) const = default;
};

struct ChartBar {
  std::uint64_t value = 0;
  ChartRect rect;  // on the plot's bottom edge; no height for a zero
  bool operator==(const ChartBar&) const = default;
};

// A line across the plot at a value of the axis, and its label.
struct ChartTick {
  std::uint64_t value = 0;
  int y = 0;
  std::string label;
  bool operator==(const ChartTick&) const = default;
};

// A time label: which bar it names, and what it says.
struct BarLabel {
  std::size_t bar = 0;
  std::string text;
  bool operator==(const BarLabel&) const = default;
};

// A placed time label: `x` is the middle of its bar.
struct ChartLabel {
  std::size_t bar = 0;
  int x = 0;
  std::string text;
  bool operator==(const ChartLabel&) const = default;
};

struct ChartLayout {
  ChartRect plot;
  std::uint64_t axis_max = 1;
  std::vector<ChartBar> bars;      // left to right, one per value
  std::vector<ChartTick> ticks;    // from 0 at the bottom upwards
  std::vector<ChartLabel> labels;  // left to right
  bool operator==(const ChartLayout&) const = default;
};

// The smallest of 1, 2, 5 × 10^n that is at least `largest`; 1 for 0, so
// that an empty series draws empty bars. `largest` itself when no such
// number fits in 64 bits.
std::uint64_t nice_axis_max(std::uint64_t largest);

// The values of the axis's lines: 0, half the maximum and the maximum; only
// 0 and the maximum when half of it is not a whole number (1 and 5).
std::vector<std::uint64_t> axis_tick_values(std::uint64_t axis_max);

// Labels of the 24 hours that end with the hour of `made_at` (Unix seconds;
// hours of the UTC+8 clock): every hour divisible by 3, as "0时" … "21时".
std::vector<BarLabel> hour_labels(std::int64_t made_at);

// Labels of `days` days that end with the UTC+8 day of `made_at`: "MM-DD" on
// the last bar (today) and on every `every`-th bar before it.
std::vector<BarLabel> day_labels(std::int64_t made_at, std::size_t days, std::size_t every);

// Bars side by side across `plot`, each a little narrower than its share of
// the width, their heights in proportion to the value against
// nice_axis_max of the largest; a value above zero is at least one pixel
// high. Labels of bars that do not exist are dropped.
ChartLayout layout_bar_chart(std::span<const std::uint64_t> values, ChartRect plot,
                             std::span<const BarLabel> labels);

// An axis label in the Chinese way: "0" … "9999", then "1万", "1.2万",
// "25万", "1200万", then "1亿", "3.5亿"; one decimal below ten of the unit,
// none at or above, rounded half up.
std::string short_count_text(std::uint64_t value);

// A figure with its thousands grouped: "0", "999", "12,345".
std::string grouped_count_text(std::uint64_t value);

// A total of bytes: "0 B" … "1023 B", then "1.0 KB", "12.5 MB", "3.2 GB",
// "1.5 TB" with one decimal (1024 to the unit, rounded half up; TB is the
// largest).
std::string byte_total_text(std::uint64_t bytes);

}  // namespace qlws
