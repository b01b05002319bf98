#include "main/traffic/stats/subject_figures.hpp"

#include <algorithm>
#include <limits>

#include "main/traffic/stats/stats_clock.hpp"

namespace qlws {

namespace {

template <class T>
void add_saturating(T& to, std::uint64_t amount) {
  constexpr std::uint64_t kMax = std::numeric_limits<T>::max();
  to = static_cast<T>(to > kMax - std::min(amount, kMax) ? kMax : to + amount);
}

}  // namespace

void SubjectFigures::close_clients_before(std::int64_t day) {
  if (clients_day == kNoPeriod || day <= clients_day) return;
  if (DaySlot* closed = days.kept(clients_day)) {
    closed->clients = clients.count();
    closed->clients_estimated = clients.estimated();
  }
  clients.clear();
  clients_day = kNoPeriod;
}

DaySlot* SubjectFigures::day_slot(std::int64_t day) {
  close_clients_before(day);
  return days.slot(day);
}

void SubjectFigures::record(std::int64_t unix_seconds, std::uint64_t bytes,
                            std::optional<std::uint64_t> client) {
  const std::int64_t t = clamped_stats_time(unix_seconds);
  // The earliest request counted (0 stands for none, so a clock at the
  // epoch counts from its first second).
  const std::int64_t since = std::max<std::int64_t>(t, 1);
  counting_since = counting_since == 0 ? since : std::min(counting_since, since);
  last_request = std::max(last_request, t);
  add_saturating(total_requests, 1);
  add_saturating(total_bytes, bytes);
  if (std::uint32_t* minute = minutes.slot(minute_of(t))) add_saturating(*minute, 1);
  const std::int64_t day = utc8_day(t);
  DaySlot* slot = day_slot(day);
  if (!slot) return;  // a day too old to keep
  add_saturating(slot->requests, 1);
  add_saturating(slot->bytes, bytes);
  if (!client) return;
  // Only the newest day has a set (so clients_day is either none or
  // days.newest()); a late request of an earlier day (the clock set back)
  // counts as a request but not as a client of that day.
  if (clients_day == kNoPeriod && day == days.newest()) clients_day = day;
  if (day == clients_day) clients.add(*client);
}

void SubjectFigures::note_connections(std::int64_t unix_seconds, std::uint32_t open) {
  // No connection is no peak; and so the newest period of every ring holds
  // something, which the file relies on (it writes only what is not zero).
  if (open == 0) return;
  const std::int64_t t = clamped_stats_time(unix_seconds);
  if (std::uint32_t* hour = peak_hours.slot(hour_of(t))) *hour = std::max(*hour, open);
  if (DaySlot* slot = day_slot(utc8_day(t))) slot->peak_connections = std::max(slot->peak_connections, open);
}

void SubjectFigures::age_to(std::int64_t unix_seconds) {
  const std::int64_t t = clamped_stats_time(unix_seconds);
  close_clients_before(utc8_day(t));
  minutes.age_to(minute_of(t));
  peak_hours.age_to(hour_of(t));
  days.age_to(utc8_day(t));
}

DayFigures SubjectFigures::day_figures(std::int64_t day) const {
  const DaySlot slot = days.at(day);
  DayFigures figures{day, slot.requests, slot.bytes, slot.clients, slot.clients_estimated,
                     slot.peak_connections};
  if (day == clients_day && days.keeps(day)) {
    figures.clients = clients.count();
    figures.clients_estimated = clients.estimated();
  }
  return figures;
}

void SubjectFigures::fill(StatsReport& report, std::int64_t now_unix_seconds) const {
  const std::int64_t now = clamped_stats_time(now_unix_seconds);
  report.made_at = now;
  // The first of the 24 clock hours begins no earlier than the first of
  // the minutes kept, so the hours are sums of those minutes.
  const std::int64_t first_minute = minute_of(now) - static_cast<std::int64_t>(kStatsMinutes) + 1;
  const std::int64_t first_hour = hour_of(now) - static_cast<std::int64_t>(kStatsHours) + 1;
  report.per_hour.fill(0);
  for (std::int64_t minute = first_minute; minute <= minute_of(now); ++minute) {
    const std::int64_t hour = minute / 60 - first_hour;
    if (hour >= 0) report.per_hour[static_cast<std::size_t>(hour)] += minutes.at(minute);
  }
  for (std::size_t i = 0; i < kStatsHours; ++i) {
    report.peak_connections_per_hour[i] = peak_hours.at(first_hour + static_cast<std::int64_t>(i));
  }
  const std::int64_t first_day = utc8_day(now) - static_cast<std::int64_t>(kStatsDays) + 1;
  report.per_day.clear();
  report.per_day.reserve(kStatsDays);
  for (std::size_t i = 0; i < kStatsDays; ++i) report.per_day.push_back(day_figures(first_day + static_cast<std::int64_t>(i)));
  report.total_requests = total_requests;
  report.total_bytes = total_bytes;
  report.counting_since = counting_since;
}

}  // namespace qlws
