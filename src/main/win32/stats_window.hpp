// The statistics window "访问统计": for one subject (the list service, a list
// file, a site) its figures as label and value controls, and two bar charts,
// requests per hour of the last 24 hours and per day of the last 30 days,
// painted double-buffered from layouts the core works out
// (main/traffic/stats/chart_layout.hpp). A top-level window owned by the
// main window; the object outlives its window. UI thread only.
#pragma once

#include <windows.h>

#include <array>

#include "common/result.hpp"
#include "main/traffic/stats/chart_layout.hpp"
#include "main/traffic/stats/stats_report.hpp"

namespace qlws::win {

inline constexpr int kStatsClientWidth = 640;
inline constexpr int kStatsClientHeight = 520;
inline constexpr DWORD kStatsWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
inline constexpr const wchar_t* kStatsWindowClass = L"QuorloStatsWindow";

// The figure slots: a service's report fills all seven, a list file's six
// (the last, "今日峰值并发", is hidden then).
inline constexpr int kStatsFigureSlots = 7;

enum StatsControlId : int {
  kStatsHeading = 100,   // the subject's title
  kStatsHourCaption,     // "近24小时（每小时请求数）"
  kStatsDayCaption,      // "近30天（每天请求数）"
  kStatsFigureLabel = 110,  // 110 … 116: "今日请求：" …
  kStatsFigureValue = 120,  // 120 … 126: "1,234" …
};

enum class StatsChart : WPARAM { Hours = 0, Days = 1 };

// For tests, in this process only: copies the layout that a chart is painted
// from (wparam: a StatsChart) into the ChartLayout that lparam points to and
// returns its number of bars; -1 when wparam names no chart.
inline constexpr UINT kStatsChartLayoutMessage = WM_APP + 1;

class StatsWindow {
 public:
  StatsWindow() = default;
  ~StatsWindow();
  StatsWindow(const StatsWindow&) = delete;
  StatsWindow& operator=(const StatsWindow&) = delete;

  // Opens the window owned by `owner`, centred over it, with this report;
  // when it is open already, switches it to this report and brings it to
  // the front.
  [[nodiscard]] Status show(HWND owner, const StatsReport& report);
  // New figures for the open window (nothing when it is closed): only texts
  // that changed are set and only a chart whose layout changed is repainted,
  // so the 300 ms tick does not make it flicker.
  void update(const StatsReport& report);
  bool is_open() const { return window_ != nullptr; }
  void close();
  HWND handle() const { return window_; }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  [[nodiscard]] Status create(HWND owner);
  void paint();
  void set_chart(StatsChart chart, ChartLayout layout);

  HWND window_ = nullptr;
  std::array<ChartLayout, 2> charts_;
};

}  // namespace qlws::win
