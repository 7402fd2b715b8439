/*
 * Converts UTC calendar dates to seconds since 1970 and back with the std::chrono calendar.
 * Neither direction uses a time zone or shared state.
 */
#include <chrono>

#include "core/platform/Time.h"

namespace quellix::platform {

std::optional<long long> UtcDayStart(int year, int month, int day) {
  using namespace std::chrono;
  if (month < 1 || day < 1) return std::nullopt;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  // 2 January 1970 gives 86400, and 31 December 1969 gives -86400.
  return duration_cast<seconds>(sys_days{date}.time_since_epoch()).count();
}

std::optional<std::tm> UtcParts(long long seconds) {
  using namespace std::chrono;
  const sys_seconds when{std::chrono::seconds{seconds}};
  // Rounds down, not toward zero, so times before 1970 keep a positive time of day: -1 falls on
  // day -1 with 86399 seconds left, which is 23:59:59.
  const sys_days day = floor<days>(when);
  const year_month_day date{day};
  if (!date.ok()) return std::nullopt;
  const hh_mm_ss<std::chrono::seconds> time{when - day};
  const year_month_day januaryFirst{date.year(), January, std::chrono::day{1}};
  std::tm parts{};
  // std::tm counts years from 1900 and months and days of the year from 0: 1 March 2024 gives
  // tm_year 124, tm_mon 2 and tm_yday 60.
  parts.tm_year = static_cast<int>(date.year()) - 1900;
  parts.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  parts.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  parts.tm_hour = static_cast<int>(time.hours().count());
  parts.tm_min = static_cast<int>(time.minutes().count());
  parts.tm_sec = static_cast<int>(time.seconds().count());
  // c_encoding counts from Sunday as 0, just as tm_wday does.
  parts.tm_wday = static_cast<int>(weekday{day}.c_encoding());
  parts.tm_yday = static_cast<int>((day - sys_days{januaryFirst}).count());
  return parts;
}

}  // namespace quellix::platform
