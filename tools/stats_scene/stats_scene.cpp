// Shows the statistics window with a made-up but lifelike report of the list
// service (a day's curve with a quiet night and a busy evening, weekends,
// two days the service was stopped), or with "--quiet" a list file that was
// asked for a few times only, for a screenshot. Run by tools/scene/run stats;
// it writes "ready" into the given directory once the window is drawn and
// ends when a file "done" appears there (or after two minutes).
#include <windows.h>

#include <array>
#include <filesystem>
#include <string_view>

#include "../scene/scene_support.hpp"
#include "common/time/utc8.hpp"
#include "main/win32/program_icon.hpp"
#include "main/win32/stats_window.hpp"
#include "main/win32/toolkit.hpp"

namespace {

using namespace qlws;

// Requests in an hour of the clock: quiet at night, busy in the evening.
constexpr std::array<std::uint64_t, 24> kHourShape = {210, 130, 80, 45, 30, 35, 60, 120, 260, 380, 420, 450,
                                                      470, 430, 410, 440, 480, 520, 610, 760, 880, 910, 720, 430};

StatsReport lifelike_report() {
  StatsReport report;
  report.subject = StatsSubject::of_service(ServiceId::list());
  report.made_at = static_cast<std::int64_t>(unix_now_seconds());
  const CivilTime now = to_utc8(ticks_from_unix_seconds(static_cast<std::uint64_t>(report.made_at)));
  for (std::size_t bar = 0; bar < 24; ++bar) {
    const unsigned hour = (now.hour + 1 + static_cast<unsigned>(bar)) % 24;
    report.per_hour[bar] = kHourShape[hour] + (bar * 37) % 61;
  }
  // The hour now has only begun.
  report.per_hour[23] = report.per_hour[23] * (now.minute + 1) / 60;
  const std::int64_t today = utc8_day(report.made_at);
  std::uint64_t total = 0;
  for (std::int64_t d = 0; d < 90; ++d) {
    DayFigures day;
    day.day = today - 89 + d;
    const bool weekend = (day.day + 4) % 7 >= 5;  // 1970-01-01 was a Thursday
    day.requests = 6200 + static_cast<std::uint64_t>(d) * 45 + (weekend ? 3400 : 0) + (d * 7919) % 900;
    if (d == 71 || d == 72) day.requests = 0;  // the service was stopped
    day.bytes = day.requests * 2300;
    day.clients = day.requests / 9;
    day.peak_connections = static_cast<std::uint32_t>(day.requests / 400);
    total += day.requests;
    report.per_day.push_back(day);
  }
  DayFigures& last = report.per_day.back();
  last.requests = last.requests * (now.hour * 60 + now.minute + 1) / 1440;
  last.clients = 4873;
  last.clients_estimated = true;
  last.peak_connections = 37;
  report.total_requests = total + 1'380'000;
  report.total_bytes = report.total_requests * 2300;
  report.counting_since = report.made_at - 200 * kSecondsPerDay;
  return report;
}

// A list file asked for three times yesterday and twice in the hour now.
StatsReport quiet_report() {
  StatsReport report;
  report.subject = StatsSubject::of_list_file(VisitKey("南区/二区.txt"));
  report.made_at = static_cast<std::int64_t>(unix_now_seconds());
  report.per_hour[23] = 2;
  const std::int64_t today = utc8_day(report.made_at);
  for (std::int64_t d = 0; d < 90; ++d) report.per_day.push_back({today - 89 + d});
  report.per_day[88].requests = 3;
  report.per_day[89].requests = 2;
  report.per_day[89].clients = 1;
  report.total_requests = 5;
  report.total_bytes = 5 * 120;
  report.counting_since = report.made_at - kSecondsPerDay;
  return report;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) return 2;
  const bool quiet = argc == 3 && std::wstring_view(argv[2]) == L"--quiet";
  const std::filesystem::path dir = argv[1];
  if (!win::init_toolkit()) return 1;
  win::ProgramIcons icons = win::load_program_icons();
  // An owner with the program's icons, in the middle of the screen as the
  // main window would be; hidden, the screenshot is of the window over it.
  const int width = 640, height = 560;
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  SendMessageW(owner, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.small_icon));
  SendMessageW(owner, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.large_icon));
  win::StatsWindow stats;
  if (!stats.show(owner, quiet ? quiet_report() : lifelike_report())) return 1;
  scene::show_until_done(dir, stats.handle());
  stats.close();
  DestroyWindow(owner);
  win::destroy_program_icons(icons);
  return 0;
}
