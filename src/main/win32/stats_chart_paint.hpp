// Painting one bar chart of the statistics window with GDI from its layout:
// the white plot with its grid lines, the bars in the log's blue, the grey
// axes, the value labels at the left and the time labels under the bars.
#pragma once

#include <windows.h>

#include "main/traffic/stats/chart_layout.hpp"

namespace qlws::win {

// The bars' blue, the log's and the link label's.
inline constexpr COLORREF kChartBarColour = RGB(30, 110, 200);

// Paints `layout` into `dc` (the window's memory bitmap) with `font` for its
// labels; the plot's surroundings are left as they are.
void paint_chart(HDC dc, const ChartLayout& layout, HFONT font);

// What a chart paints, its labels included: the area to invalidate when it
// changes.
RECT chart_area(const ChartRect& plot);

}  // namespace qlws::win
