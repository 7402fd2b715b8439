/*
 * Checks conversions between seconds since 1970 and calendar fields, in UTC and in local time. UTC
 * results are held against fixed numbers and against gmtime_r, local ones against hand-worked
 * clock readings. The local test changes the TZ variable of the whole process, so it puts the old
 * state back at its end.
 */
#include "core/platform/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace quellix::platform {
namespace {

// A day start is the count of days since 1970 times 86400: 2027-01-15 is day 20833, which gives
// 1799971200. A date that does not exist must give nullopt, not roll over into the next month.
TEST(CivilDateTest, DayStartsAndDaysThatAreNoDates) {
  struct Case {
    int year, month, day;
    std::optional<long long> expected;
  };
  const std::vector<Case> cases = {
      {1970, 1, 1, 0LL},           {2027, 1, 15, 1799971200LL}, {2027, 12, 31, 1830211200LL},
      {2024, 2, 29, 1709164800LL},                               // leap year
      {2000, 2, 29, 951782400LL},                                // divisible by 400: leap year
      {2023, 2, 29, std::nullopt}, {1900, 2, 29, std::nullopt},  // divisible by 100 only: no leap year
      {2027, 2, 31, std::nullopt}, {2027, 2, 30, std::nullopt}, {2027, 4, 31, std::nullopt},
      {2027, 13, 1, std::nullopt}, {2027, 0, 1, std::nullopt},  {2027, 1, 0, std::nullopt},
      {2027, 1, 32, std::nullopt}, {2027, -1, 1, std::nullopt}, {2027, 1, -1, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UtcDayStart(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(CivilDateTest, UtcPartsAgreeWithTheCLibrary) {
  // The last moment, -86399, is 1969-12-31 00:00:01. Division that rounds towards zero would put
  // it on day 0 with a negative time, so days have to be rounded down.
  const std::vector<long long> moments = {
      0,          1709164800 + 86399,  // the last second of a leap day
      951868799,  1830211200 + 43200,  // noon on the last day of a year
      1799971200, 4102444800,          // 2100-01-01, no leap year
      -86400 + 1,
  };
  for (const long long moment : moments) {
    const std::time_t t = static_cast<std::time_t>(moment);
    std::tm expected{};
    ASSERT_NE(gmtime_r(&t, &expected), nullptr);
    const std::optional<std::tm> parts = UtcParts(moment);
    ASSERT_TRUE(parts.has_value()) << moment;
    EXPECT_EQ(parts->tm_year, expected.tm_year) << moment;
    EXPECT_EQ(parts->tm_mon, expected.tm_mon) << moment;
    EXPECT_EQ(parts->tm_mday, expected.tm_mday) << moment;
    EXPECT_EQ(parts->tm_hour, expected.tm_hour) << moment;
    EXPECT_EQ(parts->tm_min, expected.tm_min) << moment;
    EXPECT_EQ(parts->tm_sec, expected.tm_sec) << moment;
    EXPECT_EQ(parts->tm_wday, expected.tm_wday) << moment;
    EXPECT_EQ(parts->tm_yday, expected.tm_yday) << moment;
  }
}

TEST(LocalTimeTest, FollowsTheTimeZone) {
  const char* savedZone = std::getenv("TZ");
  // Copied because a later setenv may invalidate the text getenv points to.
  const std::string saved = savedZone != nullptr ? savedZone : "";
  struct Case {
    const char* zone;
    long long moment;
    int mday, hour, min;
  };
  // In a POSIX TZ value the sign counts westwards: "CST-8" is eight hours ahead of UTC, and
  // "NST3:30" turns midnight on the 15th into 20:30 on the 14th.
  const std::vector<Case> cases = {
      {"CST-8", 0, 1, 8, 0},            // China, no summer time
      {"CST-8", 1799971200, 15, 8, 0},  // 2027-01-15 08:00
      {"UTC0", 1799971200, 15, 0, 0},
      {"NST3:30", 1799971200, 14, 20, 30},  // half an hour off, west (both C libraries read this form)
  };
  for (const Case& c : cases) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    const std::optional<std::tm> parts = LocalParts(c.moment);
    ASSERT_TRUE(parts.has_value()) << c.zone;
    EXPECT_EQ(parts->tm_mday, c.mday) << c.zone << " " << c.moment;
    EXPECT_EQ(parts->tm_hour, c.hour) << c.zone << " " << c.moment;
    EXPECT_EQ(parts->tm_min, c.min) << c.zone << " " << c.moment;
  }
  // An unset TZ and an empty one can mean different zones, so a variable that was absent is
  // removed again, not set to "".
  if (savedZone != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace quellix::platform
