#pragma once

// Calendar and clock. Civil dates and UTC are std::chrono (year_month_day,
// sys_days); only the local time zone, which the standard library of the
// build cannot convert yet, is asked of the system.

#include <ctime>
#include <optional>

namespace quellix::platform {

// The first second (UTC, seconds since 1970) of the day; nullopt when the
// three numbers are not a date of the Gregorian calendar (31 February, 29
// February outside a leap year, month 13).
std::optional<long long> UtcDayStart(int year, int month, int day);

// The broken-down UTC time of `seconds` (the fields std::strftime reads).
std::optional<std::tm> UtcParts(long long seconds);

// The broken-down local time of `seconds` in the user's time zone
// (localtime_r; Win32 localtime_s).
std::optional<std::tm> LocalParts(long long seconds);

}  // namespace quellix::platform
