/*
 * Turns Unix seconds into the Date header's text with chrono calendar arithmetic and fixed English
 * names, so neither locale nor time zone affects it.
 */
#include "main/http/http_date.hpp"

#include <chrono>

namespace qlws {

namespace {

// Zero-pads to two digits and drops higher ones: 7 gives "07", 123 gives "23".
void put_two(std::string& out, unsigned value) {
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

std::string format_http_date(std::int64_t unix_seconds) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  using namespace std::chrono;
  const sys_seconds time{seconds{unix_seconds}};
  // Rounds to the earlier day even before 1970, so the time of day is never negative: -1 gives
  // 1969-12-31, 23:59:59.
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  const weekday wd{day};

  std::string out;
  out.reserve(kHttpDateLength);
  // c_encoding() counts from Sunday as 0, the order of kDays.
  out += kDays[wd.c_encoding()];
  out += ", ";
  put_two(out, static_cast<unsigned>(date.day()));
  out += ' ';
  // Months count from 1, the array from 0.
  out += kMonths[static_cast<unsigned>(date.month()) - 1];
  out += ' ';
  const int y = static_cast<int>(date.year());
  // The year goes out as two pairs: 1994 as 19, then 94.
  put_two(out, static_cast<unsigned>(y / 100));
  put_two(out, static_cast<unsigned>(y % 100));
  out += ' ';
  put_two(out, static_cast<unsigned>(clock.hours().count()));
  out += ':';
  put_two(out, static_cast<unsigned>(clock.minutes().count()));
  out += ':';
  put_two(out, static_cast<unsigned>(clock.seconds().count()));
  out += " GMT";
  return out;
}

}  // namespace qlws
