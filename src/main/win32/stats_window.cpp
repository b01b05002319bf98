#include "main/win32/stats_window.hpp"

#include <string>
#include <vector>

#include "main/traffic/stats/report_figures.hpp"
#include "main/win32/fonts.hpp"
#include "main/win32/stats_chart_paint.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_helpers.hpp"

namespace qlws::win {

namespace {

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE;
constexpr COLORREF kFigureLabelColour = RGB(96, 96, 96);

// Where things are, in client pixels, top to bottom: the heading, two
// columns of four figure rows, then each chart's caption and plot. The
// plots leave room at their left for the value labels and under them for
// the time labels (stats_chart_paint.cpp).
constexpr int kMargin = 16;
constexpr RECT kHeading{kMargin, 12, kStatsClientWidth - kMargin, 36};
constexpr int kFiguresTop = 46;
constexpr int kFigureRowHeight = 22;
constexpr int kFigureColumnWidth = 304;
constexpr int kFigureLabelWidth = 90;
constexpr RECT kHourCaption{kMargin, 138, kStatsClientWidth - kMargin, 158};
constexpr ChartRect kHourPlot{68, 170, 620, 292};
constexpr RECT kDayCaption{kMargin, 324, kStatsClientWidth - kMargin, 344};
constexpr ChartRect kDayPlot{68, 356, 620, 478};
constexpr std::size_t kDayLabelEvery = 5;

HWND add_label(HWND window, int id, const RECT& at, std::string_view text, HFONT font) {
  HWND label = CreateWindowExW(0, L"STATIC", wide(text).c_str(), kLabel, at.left, at.top, at.right - at.left,
                               at.bottom - at.top, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  set_font(label, font ? font : fonts().ui);
  return label;
}

RECT figure_rect(int slot, bool value) {
  const int x = kMargin + (slot % 2) * kFigureColumnWidth;
  const int y = kFiguresTop + (slot / 2) * kFigureRowHeight;
  if (!value) return {x, y, x + kFigureLabelWidth, y + kFigureRowHeight - 2};
  return {x + kFigureLabelWidth, y, x + kFigureColumnWidth - 8, y + kFigureRowHeight - 2};
}

// Setting a static's text repaints it even when the text is the same.
void set_text(HWND control, const std::string& text) {
  if (control && window_text(control) != text) SetWindowTextW(control, wide(text).c_str());
}

void set_shown(HWND control, bool shown) {
  const bool visible = (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
  if (visible != shown) ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
}

}  // namespace

StatsWindow::~StatsWindow() { close(); }

Status StatsWindow::show(HWND owner, const StatsReport& report) {
  if (is_open()) {
    update(report);
    bring_to_front(window_);
    return {};
  }
  if (auto created = create(owner); !created) return created;
  update(report);
  center_over(window_, owner);
  bring_to_front(window_);
  return {};
}

Status StatsWindow::create(HWND owner) {
  // No background brush: the paint fills every pixel from its bitmap.
  if (auto registered = register_window_class(kStatsWindowClass, &StatsWindow::procedure, nullptr); !registered) {
    return registered;
  }
  RECT outer{0, 0, kStatsClientWidth, kStatsClientHeight};
  AdjustWindowRectEx(&outer, kStatsWindowStyle, FALSE, 0);
  HWND window = CreateWindowExW(0, kStatsWindowClass, L"访问统计", kStatsWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                outer.right - outer.left, outer.bottom - outer.top, owner, nullptr,
                                GetModuleHandleW(nullptr), this);
  if (!window) return last_error("无法创建统计窗口");
  bool made = add_label(window, kStatsHeading, kHeading, "", fonts().heading) &&
              add_label(window, kStatsHourCaption, kHourCaption, "近24小时（每小时请求数）", nullptr) &&
              add_label(window, kStatsDayCaption, kDayCaption, "近30天（每天请求数）", nullptr);
  for (int slot = 0; slot < kStatsFigureSlots && made; ++slot) {
    made = add_label(window, kStatsFigureLabel + slot, figure_rect(slot, false), "", nullptr) &&
           add_label(window, kStatsFigureValue + slot, figure_rect(slot, true), "", nullptr);
  }
  if (!made) {
    Status failed = last_error("无法创建统计窗口的控件");
    DestroyWindow(window);
    return failed;
  }
  // The owner's icons, which live as long as it does and so longer than
  // this window.
  for (WPARAM size : {ICON_SMALL, ICON_BIG}) {
    if (LRESULT icon = owner ? SendMessageW(owner, WM_GETICON, size, 0) : 0) {
      SendMessageW(window, WM_SETICON, size, icon);
    }
  }
  return {};
}

void StatsWindow::update(const StatsReport& report) {
  if (!is_open()) return;
  set_text(window_, "访问统计 - " + report.title());
  set_text(GetDlgItem(window_, kStatsHeading), report.title());
  const std::vector<ReportFigure> figures = report_figures(report);
  for (int slot = 0; slot < kStatsFigureSlots; ++slot) {
    HWND label = GetDlgItem(window_, kStatsFigureLabel + slot);
    HWND value = GetDlgItem(window_, kStatsFigureValue + slot);
    const bool shown = static_cast<std::size_t>(slot) < figures.size();
    if (shown) {
      set_text(label, figures[static_cast<std::size_t>(slot)].label + "：");
      set_text(value, figures[static_cast<std::size_t>(slot)].value);
    }
    set_shown(label, shown);
    set_shown(value, shown);
  }
  set_chart(StatsChart::Hours, layout_bar_chart(report.per_hour, kHourPlot, hour_labels(report.made_at)));
  set_chart(StatsChart::Days, layout_bar_chart(daily_requests(report, kChartDays), kDayPlot,
                                               day_labels(report.made_at, kChartDays, kDayLabelEvery)));
}

void StatsWindow::set_chart(StatsChart chart, ChartLayout layout) {
  ChartLayout& drawn = charts_[static_cast<std::size_t>(chart)];
  if (layout == drawn) return;
  drawn = std::move(layout);
  const RECT area = chart_area(drawn.plot);
  InvalidateRect(window_, &area, FALSE);
}

void StatsWindow::close() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  window_ = nullptr;
}

void StatsWindow::paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  if (!dc) return;
  RECT client{};
  GetClientRect(window_, &client);
  // Drawn into a bitmap and copied in one go, so that a repaint on the tick
  // never shows the background between the plot and its bars.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
  HDC target = bitmap ? memory : dc;
  const HGDIOBJ old_bitmap = bitmap ? SelectObject(memory, bitmap) : nullptr;
  FillRect(target, &client, GetSysColorBrush(COLOR_BTNFACE));
  for (const ChartLayout& chart : charts_) paint_chart(target, chart, fonts().ui);
  if (bitmap) {
    const RECT& r = paint.rcPaint;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, r.left, r.top, SRCCOPY);
    SelectObject(memory, old_bitmap);
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
  EndPaint(window_, &paint);
}

LRESULT CALLBACK StatsWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<StatsWindow*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* self = reinterpret_cast<StatsWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) {
    // Closed by its box, Esc or its owner's end: the object stays, closed.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (self) self->window_ = nullptr;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (!self || self->window_ != window) return DefWindowProcW(window, message, wparam, lparam);
  try {
    return self->on_message(message, wparam, lparam);
  } catch (...) {
    // Nothing may unwind through the system's code; the message gets the
    // default handling.
    return DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT StatsWindow::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers it
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wparam);
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      if (id >= kStatsFigureLabel && id < kStatsFigureLabel + kStatsFigureSlots) {
        SetTextColor(dc, kFigureLabelColour);
      }
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_KEYDOWN:
      if (wparam != VK_ESCAPE) break;
      DestroyWindow(window_);
      return 0;
    case WM_COMMAND:
      // The program's loop hands keys to IsDialogMessageW first, which turns
      // Esc into IDCANCEL.
      if (LOWORD(wparam) != IDCANCEL) break;
      DestroyWindow(window_);
      return 0;
    case kStatsChartLayoutMessage: {
      if (wparam > static_cast<WPARAM>(StatsChart::Days) || lparam == 0) return -1;
      const ChartLayout& chart = charts_[wparam];
      *reinterpret_cast<ChartLayout*>(lparam) = chart;
      return static_cast<LRESULT>(chart.bars.size());
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace qlws::win
