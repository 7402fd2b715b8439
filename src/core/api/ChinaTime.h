#pragma once

// The gateway's timestamps: "yyyy-MM-dd HH:mm:ss" in China time (GMT+8, no
// daylight saving), computed from the clock's UTC value, so the machine's own
// time zone never enters.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quellix::api {

using SystemTime = std::chrono::system_clock::time_point;

// The timestamp of this instant in China time.
std::string ChinaTimestamp(SystemTime when);

// The instant a China-time timestamp names, or nothing when the text is not
// exactly "yyyy-MM-dd HH:mm:ss" with a valid date and time.
std::optional<SystemTime> ParseChinaTimestamp(std::string_view text);

}  // namespace quellix::api
