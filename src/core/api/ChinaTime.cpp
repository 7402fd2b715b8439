/*
 * Converts between UTC instants and the gateway's timestamp text by shifting the instant eight
 * hours and then treating the result as if it were UTC. Both directions use the same fixed offset,
 * so a timestamp read back gives the original instant cut to whole seconds.
 */
#include "core/api/ChinaTime.h"

#include <cstdio>

namespace quellix::api {
namespace {

constexpr std::chrono::hours kChinaOffset{8};

// Does no bounds check: the caller must have made sure that at + count lies within the text.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string ChinaTimestamp(SystemTime when) {
  using namespace std::chrono;
  // The shift comes before the split into day and time, so 20:30 UTC becomes 04:30 of the next
  // day.
  const auto local = floor<seconds>(when) + kChinaOffset;
  const auto day = floor<days>(local);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{local - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::optional<SystemTime> ParseChinaTimestamp(std::string_view text) {
  using namespace std::chrono;
  // The length is tested first, which makes the fixed positions here and in Digits valid.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const auto y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
  const auto h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  // Catches days the month does not have, such as 31 April, which two digits alone would let
  // through.
  if (!date.ok()) return std::nullopt;
  const auto local = sys_days{date} + hours{*h} + minutes{*mi} + seconds{*s};
  return time_point_cast<SystemTime::duration>(local - kChinaOffset);
}

}  // namespace quellix::api
