// The statistics window as created under Wine, read back by its messages:
// the frame and its owner, the figures' texts (WM_GETTEXT), the charts'
// layouts (kStatsChartLayoutMessage), what an update repaints, switching
// the report of an open window, and the ways it closes.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main/win32/stats_window.hpp"
#include "main/win32/toolkit.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_helpers.hpp"
#include "main/win32/window_program.hpp"
#include "support/win32/window_driver.hpp"

namespace qlws::test {
namespace {

using win::StatsChart;
using win::StatsWindow;

constexpr std::int64_t kAfternoon = 1798952944;  // 2027-01-03 13:09:04 in UTC+8
constexpr std::size_t kPeakHour = 9;
constexpr std::size_t kQuietHour = 3;
constexpr std::size_t kPeakDay = 12;  // of the last 30

// The list service at 13:09: a busy hour, a quiet one, days with gaps.
StatsReport service_report() {
  // A default StatsReport is filled field by field. The tests' expected texts and bar numbers are
  // worked out from these figures, so a change here has to be carried into them.
  StatsReport report;
  report.subject = StatsSubject::of_service(ServiceId::list());
  report.made_at = kAfternoon;
  for (std::size_t h = 0; h < 24; ++h) report.per_hour[h] = 40 + h;
  report.per_hour[kPeakHour] = 480;
  report.per_hour[kQuietHour] = 0;
  // Oldest day first: index 0 is day 20732 and index 89 is day 20821, the day of kAfternoon. The
  // 30-day chart takes indexes 60 to 89, so bar n is per_day[60 + n].
  for (std::int64_t d = 0; d < 90; ++d) {
    DayFigures day;
    day.day = 20821 - 89 + d;
    day.requests = 900 + static_cast<std::uint64_t>(d);
    report.per_day.push_back(day);
  }
  for (std::size_t gap : {65u, 66u, 67u}) report.per_day[gap].requests = 0;  // bars 5 to 7
  report.per_day[60 + kPeakDay].requests = 3200;
  // Replaces the loop's 989 requests for today with 1,234. The true marks the visitor count as an
  // estimate, which puts 约 before 4,873, and 17 is the day's peak concurrency.
  report.per_day.back() = {20821, 1234, 50'000'000, 4873, true, 17};
  report.total_requests = 1'234'567;
  // Exactly 1.5 × 2^30 bytes, so the text "1.5 GB" comes out without rounding.
  report.total_bytes = 1'610'612'736;
  report.counting_since = 1714527000;  // 2024-05-01 in UTC+8
  return report;
}

StatsReport list_file_report() {
  StatsReport report;
  // Leaves per_day empty and the totals unset: the smallest report, for the cases where a figure
  // or a chart has nothing to show.
  report.subject = StatsSubject::of_list_file(VisitKey("servers.txt"));
  report.made_at = kAfternoon;
  report.per_hour[23] = 5;
  return report;
}

std::size_t tallest(const ChartLayout& layout) {
  // On a tie the first of the highest bars wins, so a chart of empty bars gives 0, the same as a
  // peak in bar 0. Tests of empty charts check the heights instead.
  const auto it = std::ranges::max_element(layout.bars, {}, [](const ChartBar& bar) { return bar.rect.height(); });
  return static_cast<std::size_t>(it - layout.bars.begin());
}

// Dispatches as the program's loop does: IsDialogMessageW of the top-level
// window first.
bool pump_as_program_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    // Empties the queue before asking again, so one round may dispatch many messages. The
    // condition is then checked before the deadline, and a result reached in the last round still
    // counts.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) win::handle_message(message);
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Sleeps until input arrives, but for 10 ms at most, so a condition that changes without a
    // message is noticed too.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// Counts the WM_SETTEXT a control gets.
LRESULT CALLBACK count_set_texts(HWND control, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                 DWORD_PTR count) {
  // The reference data carries the address of the test's own counter. The message is still passed
  // on below, so the control's text really changes and can be read back.
  if (message == WM_SETTEXT) ++*reinterpret_cast<int*>(count);
  return DefSubclassProc(control, message, wparam, lparam);
}

class StatsWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto ready = win::init_toolkit();
    ASSERT_TRUE(ready) << ready.error();
  }

  void SetUp() override {
    // The system's STATIC class serves as a plain top-level owner, so no window class has to be
    // registered. The closing test calls SetUp again when a case has destroyed this window.
    owner_ = CreateWindowExW(0, L"STATIC", L"统计窗口的主窗口", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 100, 100,
                             600, 500, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(owner_);
  }

  void TearDown() override {
    // Closes the statistics window while its owner still exists; destroying the owner first would
    // take the owned window along. The loop below then discards what is left in the thread's
    // queue, so the next test starts with none of it.
    stats_.close();
    if (IsWindow(owner_)) DestroyWindow(owner_);
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  void open(const StatsReport& report) {
    // Also used on a window that is already open, where show switches the report. A failed ASSERT
    // returns from this helper only; the calling test goes on with the failure recorded.
    auto shown = stats_.show(owner_, report);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_TRUE(stats_.is_open());
  }

  HWND control(int id) const { return GetDlgItem(stats_.handle(), id); }
  std::string text(int id) const { return win::window_text(control(id)); }

  ChartLayout chart(StatsChart which, LRESULT* bars = nullptr) const {
    ChartLayout layout;
    // The window writes into this local layout through the pointer, which works because
    // SendMessageW returns only after the message is handled, within the same process. The result
    // is the number of bars, or -1 for a chart it does not know.
    const LRESULT count = SendMessageW(stats_.handle(), win::kStatsChartLayoutMessage, static_cast<WPARAM>(which),
                                       reinterpret_cast<LPARAM>(&layout));
    if (bars) *bars = count;
    return layout;
  }

  // Whether the window or one of its controls has something left to paint.
  bool repaint_pending() const {
    // With a null rectangle the call only reports whether an update region exists, and FALSE keeps
    // it from erasing the background. Each child control has an update region of its own, hence
    // the walk over the children.
    if (GetUpdateRect(stats_.handle(), nullptr, FALSE)) return true;
    for (HWND child = GetWindow(stats_.handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (GetUpdateRect(child, nullptr, FALSE)) return true;
    }
    return false;
  }
  bool painted() {
    return pump_until([&] { return !repaint_pending(); });
  }

  HWND owner_ = nullptr;
  StatsWindow stats_;
};

TEST_F(StatsWindowTest, AFixedWindowOwnedByTheMainWindowTitledWithItsSubject) {
  open(service_report());
  HWND window = stats_.handle();
  EXPECT_EQ(win::window_text(window), "访问统计 - 列表服务");
  EXPECT_EQ(GetWindow(window, GW_OWNER), owner_);
  EXPECT_TRUE(IsWindowVisible(window));
  RECT client{};
  // A client rectangle starts at 0,0, so right and bottom are its width and height. They are
  // compared without the frame, whose size depends on the system's metrics.
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, win::kStatsClientWidth);
  EXPECT_EQ(client.bottom, win::kStatsClientHeight);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  constexpr DWORD kWanted = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  // Compared with the whole mask, since a plain non-zero test would pass with just one of the
  // styles set. The next check wants the opposite: none of the styles that would let the window be
  // resized, maximized or be a child.
  EXPECT_EQ(style & kWanted, kWanted);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CHILD), 0u);
  EXPECT_EQ(text(win::kStatsHeading), "列表服务");
  EXPECT_EQ(text(win::kStatsHourCaption), "近24小时（每小时请求数）");
  EXPECT_EQ(text(win::kStatsDayCaption), "近30天（每天请求数）");
}

TEST_F(StatsWindowTest, FiguresOfAServiceAsLabelAndValue) {
  open(service_report());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"今日请求：", "1,234"},
      {"今日访客：", "约4,873"},
      // 40 + 41 + … + 63 with hour 9 at 480 and hour 3 at 0.
      {"近24小时请求：", "1,624"},
      // Days 60 to 89 at 900 + d, three of them empty, one at 3,200, today 1,234.
      {"近30天请求：", "28,810"},
      {"总请求：", "1,234,567（自 2024-05-01 起）"},
      {"总流量：", "1.5 GB"},
      {"今日峰值并发：", "17"},
  };
  // The slots are consecutive control ids from kStatsFigureLabel and kStatsFigureValue, in the
  // order of the rows above. A new slot needs its own row, as the index is not checked.
  for (int slot = 0; slot < win::kStatsFigureSlots; ++slot) {
    SCOPED_TRACE(slot);
    const auto& [label, value] = expected[static_cast<std::size_t>(slot)];
    EXPECT_EQ(text(win::kStatsFigureLabel + slot), label);
    EXPECT_EQ(text(win::kStatsFigureValue + slot), value);
    EXPECT_TRUE(IsWindowVisible(control(win::kStatsFigureValue + slot)));
  }
}

TEST_F(StatsWindowTest, ChartsHaveTheirBarsAndTheTallestIsThePeak) {
  open(service_report());
  LRESULT bars = 0;
  const ChartLayout hours = chart(StatsChart::Hours, &bars);
  EXPECT_EQ(bars, 24);
  ASSERT_EQ(hours.bars.size(), 24u);
  EXPECT_EQ(tallest(hours), kPeakHour);
  EXPECT_EQ(hours.bars[kQuietHour].rect.height(), 0);
  // The axis ends at a round value above the peak: 480 gives 500 here, and 3,200 gives 5,000 for
  // the days.
  EXPECT_EQ(hours.axis_max, 500u);
  EXPECT_EQ(hours.labels.back().text, "12时");

  const ChartLayout days = chart(StatsChart::Days, &bars);
  EXPECT_EQ(bars, 30);
  ASSERT_EQ(days.bars.size(), 30u);
  EXPECT_EQ(tallest(days), kPeakDay);
  for (std::size_t gap : {5u, 6u, 7u}) EXPECT_EQ(days.bars[gap].rect.height(), 0) << gap;
  EXPECT_EQ(days.axis_max, 5000u);
  ASSERT_FALSE(days.labels.empty());
  // The last label belongs to today's bar, 29, and 01-03 is the date of kAfternoon in UTC+8.
  EXPECT_EQ(days.labels.back().bar, 29u);
  EXPECT_EQ(days.labels.back().text, "01-03");

  // Both plots lie inside the client area, the day chart below the hours.
  for (const ChartLayout* layout : {&hours, &days}) {
    EXPECT_GE(layout->plot.left, 40);
    EXPECT_LE(layout->plot.right, win::kStatsClientWidth - 10);
    EXPECT_LE(layout->plot.bottom, win::kStatsClientHeight - 24) << "room for the time labels";
  }
  // More than 24 pixels between the plots leave the hours' time labels their room, as the check
  // above does below the days.
  EXPECT_GT(days.plot.top, hours.plot.bottom + 24);
  // 2 names neither chart, so the answer is -1, and no layout needs to be passed.
  EXPECT_EQ(SendMessageW(stats_.handle(), win::kStatsChartLayoutMessage, 2, 0), -1);
}

TEST_F(StatsWindowTest, AnUpdateChangesTextsAndRepaintsOnlyWhatChanged) {
  StatsReport report = service_report();
  open(report);
  // The first painting has to be over, or the regions left from opening would be taken for the
  // update's.
  ASSERT_TRUE(painted());
  // The tick's update with the same figures invalidates nothing and sets no
  // text: a static repaints on every WM_SETTEXT, changed or not.
  int texts_set = 0;
  // Hooked in after opening, so the texts set while the window was built are not counted.
  for (HWND child = GetWindow(stats_.handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    SetWindowSubclass(child, count_set_texts, 1, reinterpret_cast<DWORD_PTR>(&texts_set));
  }
  stats_.update(report);
  EXPECT_FALSE(repaint_pending());
  EXPECT_EQ(texts_set, 0);

  // More requests today: the figures and the day chart change, the hours not.
  report.per_day.back().requests = 9000;
  // The number of visitors stays 4,873; only the 约 goes, which is enough to count as a changed
  // text.
  report.per_day.back().clients_estimated = false;
  stats_.update(report);
  EXPECT_EQ(texts_set, 3) << "今日请求, 今日访客 and 近30天请求";
  EXPECT_EQ(text(win::kStatsFigureValue + 0), "9,000");
  EXPECT_EQ(text(win::kStatsFigureValue + 1), "4,873");
  // 9,000 now exceeds the 3,200 of bar 12, so the tallest bar is today's.
  EXPECT_EQ(tallest(chart(StatsChart::Days)), 29u);
  const ChartLayout hours = chart(StatsChart::Hours);
  const ChartLayout days = chart(StatsChart::Days);
  // GetUpdateRgn needs an existing region to write into, and the test has to delete it afterwards.
  // No message has been pumped since the update, so what it invalidated is still pending.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetUpdateRgn(stats_.handle(), region, FALSE), NULLREGION);
  const RECT day_plot{days.plot.left, days.plot.top, days.plot.right, days.plot.bottom};
  const RECT hour_plot{hours.plot.left, hours.plot.top, hours.plot.right, hours.plot.bottom};
  EXPECT_TRUE(RectInRegion(region, &day_plot));
  EXPECT_FALSE(RectInRegion(region, &hour_plot));
  DeleteObject(region);

  // A new peak hour moves the tallest bar.
  report.per_hour[20] = 2000;
  // Hour 20 at 2,000 passes hour 9 at 480, and 2,000 is round already, so the axis ends exactly
  // there.
  stats_.update(report);
  EXPECT_EQ(tallest(chart(StatsChart::Hours)), 20u);
  EXPECT_EQ(chart(StatsChart::Hours).axis_max, 2000u);
  EXPECT_TRUE(painted());
}

TEST_F(StatsWindowTest, AListFileHasNoConcurrencyFigureAndEmptyDaysDrawEmptyBars) {
  open(service_report());
  // Slot 6 is the concurrency figure. Its handle is kept through both updates because the control
  // is hidden and shown again, not created anew.
  HWND concurrency = control(win::kStatsFigureValue + 6);
  ASSERT_TRUE(IsWindowVisible(concurrency));
  stats_.update(list_file_report());
  EXPECT_FALSE(IsWindowVisible(concurrency));
  EXPECT_FALSE(IsWindowVisible(control(win::kStatsFigureLabel + 6)));
  EXPECT_EQ(text(win::kStatsFigureLabel + 5), "总流量：");
  EXPECT_TRUE(IsWindowVisible(control(win::kStatsFigureValue + 5)));
  // Without a counting start the total stands alone, with no "自 … 起" after it.
  EXPECT_EQ(text(win::kStatsFigureValue + 4), "0");
  LRESULT bars = 0;
  const ChartLayout days = chart(StatsChart::Days, &bars);
  // The report has no days at all, yet the chart keeps its 30 bars, each of height 0, and its axis
  // ends at 1 instead of 0.
  EXPECT_EQ(bars, 30);
  EXPECT_EQ(days.axis_max, 1u);
  for (const ChartBar& bar : days.bars) EXPECT_EQ(bar.rect.height(), 0);
  stats_.update(service_report());
  EXPECT_TRUE(IsWindowVisible(concurrency));
}

TEST_F(StatsWindowTest, ShowingAgainSwitchesTheOpenWindowToTheNewReport) {
  open(service_report());
  HWND first = stats_.handle();
  open(list_file_report());
  // The same handle shows that the window was reused; the title counts below confirm that no
  // second one was opened.
  EXPECT_EQ(stats_.handle(), first);
  EXPECT_EQ(win::window_text(first), "访问统计 - 列表文件 servers.txt");
  EXPECT_EQ(text(win::kStatsHeading), "列表文件 servers.txt");
  EXPECT_EQ(text(win::kStatsFigureValue + 0), "0");
  EXPECT_TRUE(thread_windows_titled("访问统计 - 列表服务").empty());
  EXPECT_EQ(thread_windows_titled("访问统计 - 列表文件 servers.txt").size(), 1u);
}

struct CloseCase {
  const char* what;
  // A plain function pointer: the lambdas capture nothing and get both windows as arguments.
  void (*act)(HWND stats, HWND owner);
  bool through_program_loop;
};

TEST_F(StatsWindowTest, EscTheCloseBoxAndTheOwnersEndDestroyTheWindow) {
  const std::vector<CloseCase> cases = {
      {"Esc through the program's loop (IDCANCEL)",
       [](HWND stats, HWND) { PostMessageW(stats, WM_KEYDOWN, VK_ESCAPE, 0); }, true},
      {"Esc dispatched to the window", [](HWND stats, HWND) { PostMessageW(stats, WM_KEYDOWN, VK_ESCAPE, 0); },
       false},
      {"the close box", [](HWND stats, HWND) { PostMessageW(stats, WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
      {"the owner's end", [](HWND, HWND owner) { DestroyWindow(owner); }, false},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The case that destroys the owner is the last one, so this matters once another case follows
    // it; the same check after the loop does the work now.
    if (!IsWindow(owner_)) SetUp();
    open(service_report());
    HWND window = stats_.handle();
    c.act(window, owner_);
    auto closed = [&] { return !stats_.is_open(); };
    // The keys and the close box are posted, not sent, so they pass through the queue and the
    // chosen loop decides how they are handled. Only the program's loop offers Esc to
    // IsDialogMessageW, which turns it into IDCANCEL.
    EXPECT_TRUE(c.through_program_loop ? pump_as_program_until(closed) : pump_until(closed));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(stats_.handle(), nullptr);
  }
  // The object outlives its windows: it opens again.
  if (!IsWindow(owner_)) SetUp();
  open(list_file_report());
  EXPECT_TRUE(IsWindowVisible(stats_.handle()));
}

TEST_F(StatsWindowTest, TheObjectsEndClosesItsWindow) {
  HWND window = nullptr;
  {
    // A local object next to the fixture's stats_. The owner is still alive when the scope ends,
    // so only the destructor can have closed the window.
    StatsWindow stats;
    ASSERT_TRUE(stats.show(owner_, service_report()));
    window = stats.handle();
    ASSERT_TRUE(IsWindow(window));
  }
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace qlws::test
