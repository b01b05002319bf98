#include "main/win32/stats_chart_paint.hpp"

#include "main/win32/wide.hpp"

namespace qlws::win {

namespace {

constexpr COLORREF kPlotColour = RGB(255, 255, 255);
constexpr COLORREF kGridColour = RGB(225, 225, 225);
constexpr COLORREF kAxisColour = RGB(128, 128, 128);
constexpr COLORREF kLabelColour = RGB(80, 80, 80);
// Room for the labels around the plot: value labels at the left, time
// labels under it, half a label's height above its top line.
constexpr int kValueLabelWidth = 52;
constexpr int kLabelGap = 6;
constexpr int kTimeLabelHeight = 18;
constexpr int kHalfLabel = 9;

RECT win_rect(const ChartRect& r) { return {r.left, r.top, r.right, r.bottom}; }

void fill(HDC dc, const RECT& area, COLORREF colour) {
  SetDCBrushColor(dc, colour);
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  SetDCPenColor(dc, colour);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void text(HDC dc, const std::string& utf8, RECT area, UINT format) {
  const std::wstring shown = wide(utf8);
  DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &area, format | DT_SINGLELINE | DT_NOPREFIX);
}

void paint_value_axis(HDC dc, const ChartLayout& layout) {
  const ChartRect& plot = layout.plot;
  for (const ChartTick& tick : layout.ticks) {
    // The grid line of 0 is the axis itself, drawn over the bars' feet below.
    if (tick.value != 0) line(dc, plot.left, tick.y, plot.right, tick.y, kGridColour);
    line(dc, plot.left - 4, tick.y, plot.left, tick.y, kAxisColour);
    const RECT area{plot.left - kValueLabelWidth, tick.y - kHalfLabel, plot.left - kLabelGap, tick.y + kHalfLabel};
    text(dc, tick.label, area, DT_RIGHT | DT_VCENTER);
  }
}

void paint_time_axis(HDC dc, const ChartLayout& layout) {
  const ChartRect& plot = layout.plot;
  for (const ChartLabel& label : layout.labels) {
    line(dc, label.x, plot.bottom, label.x, plot.bottom + 4, kAxisColour);
    text(dc, label.text, {label.x - 30, plot.bottom + 5, label.x + 30, plot.bottom + 5 + kTimeLabelHeight},
         DT_CENTER | DT_TOP);
  }
}

}  // namespace

RECT chart_area(const ChartRect& plot) {
  return {plot.left - kValueLabelWidth, plot.top - kHalfLabel, plot.right + 30,
          plot.bottom + 5 + kTimeLabelHeight};
}

void paint_chart(HDC dc, const ChartLayout& layout, HFONT font) {
  const ChartRect& plot = layout.plot;
  fill(dc, win_rect(plot), kPlotColour);
  const HGDIOBJ old_pen = SelectObject(dc, GetStockObject(DC_PEN));
  const HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kLabelColour);
  paint_value_axis(dc, layout);
  for (const ChartBar& bar : layout.bars) {
    if (bar.rect.height() > 0) fill(dc, win_rect(bar.rect), kChartBarColour);
  }
  // The axes: the value axis just left of the plot, the time axis on its
  // bottom line, under the bars' feet.
  line(dc, plot.left - 1, plot.top, plot.left - 1, plot.bottom + 1, kAxisColour);
  line(dc, plot.left - 1, plot.bottom, plot.right, plot.bottom, kAxisColour);
  paint_time_axis(dc, layout);
  if (old_font) SelectObject(dc, old_font);
  SelectObject(dc, old_pen);
}

}  // namespace qlws::win
