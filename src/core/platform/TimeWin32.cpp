/*
 * Breaks seconds since 1970 down into local time through localtime_s, with nullopt when that
 * reports an error.
 */
#include <ctime>

#include "core/platform/Time.h"

namespace quellix::platform {

std::optional<std::tm> LocalParts(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (localtime_s(&parts, &t) != 0) return std::nullopt;
  return parts;
}

}  // namespace quellix::platform
