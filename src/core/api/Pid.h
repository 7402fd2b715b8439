#pragma once

// The affiliate PID "mm_A_B_C": A the account, B the site id, C the ad-zone
// id (the gateway's adzone_id). Each part is a whole number of digits.

#include <optional>
#include <string>
#include <string_view>

namespace quellix::api {

struct PidParts {
  std::string account;  // A
  std::string site;     // B
  std::string adZone;   // C, sent as adzone_id
};

// The parts of a PID (blanks around it ignored), or nothing with *error set to
// a message that says what a PID looks like.
std::optional<PidParts> ParsePid(std::string_view text, std::string* error);

}  // namespace quellix::api
