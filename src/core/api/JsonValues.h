#pragma once

// Reading values out of the gateway's JSON answers, leniently: a member that
// is missing, or a value of another type, reads as null or empty text.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quellix::api::json {

using Json = nlohmann::json;

// A member of an object, or null when v is no object or lacks it.
inline const Json& Member(const Json& v, const char* name) {
  static const Json kNull;
  if (!v.is_object()) return kNull;
  const auto found = v.find(name);
  return found == v.end() ? kNull : *found;
}

// Any scalar as text: strings as they are, whole numbers in decimal, other
// numbers in the shortest form that reads back the same, truth values as
// "true"/"false"; null, arrays and objects as empty text.
inline std::string Text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d)) return {};
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
      std::snprintf(buffer, sizeof buffer, "%.*g", precision, d);
      if (std::strtod(buffer, nullptr) == d) break;
    }
    return buffer;
  }
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return {};
}

}  // namespace quellix::api::json
