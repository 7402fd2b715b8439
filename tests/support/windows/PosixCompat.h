#pragma once

// The few POSIX calls the tests use to set up their cases (environment,
// scratch folders, UTC time), for the Windows build of the tests: included
// before every test source there. The programs under test never use them.

// winsock2.h before windows.h, for the sources that use sockets.
#include <winsock2.h>
// (after winsock2.h)
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

// mode_t is 16 bits there: the tests' umask and stat lines narrow it.
#pragma GCC diagnostic ignored "-Wconversion"

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

// Replaces the trailing XXXXXX of the template with a new folder's name.
inline char* mkdtemp(char* pattern) {
  const std::size_t size = std::strlen(pattern);
  if (size < 6) return nullptr;
  static thread_local std::mt19937 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = size - 6; i < size; ++i) pattern[i] = kLetters[random() % (sizeof kLetters - 1)];
    std::error_code error;
    if (std::filesystem::create_directory(std::filesystem::u8path(pattern), error)) return pattern;
  }
  errno = EEXIST;
  return nullptr;
}

// The C library's gmtime_s refuses moments before 1970: the civil date by
// arithmetic instead (days from 1970-01-01 to year, month and day).
inline std::tm* gmtime_r(const std::time_t* time, std::tm* out) {
  const long long seconds = *time;
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  *out = std::tm{};
  out->tm_hour = static_cast<int>(rest / 3600);
  out->tm_min = static_cast<int>(rest / 60 % 60);
  out->tm_sec = static_cast<int>(rest % 60);
  out->tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  out->tm_year = static_cast<int>(year - 1900);
  out->tm_mon = static_cast<int>(month - 1);
  out->tm_mday = static_cast<int>(day);
  out->tm_yday = kBefore[month - 1] + static_cast<int>(day) - 1 + (leap && month > 2 ? 1 : 0);
  return out;
}

// A folder's read-only flag does not keep anyone from writing into it on
// Windows, as nothing keeps root from it on POSIX: the tests that need an
// unwritable folder skip there as they do for root.
inline int geteuid() {
  return 0;
}
