#pragma once

// The answer readers' helpers of core/api/JsonText.h under the short names
// the readers use: a member that is missing, or a value of another type,
// reads as null or empty text.

#include <nlohmann/json.hpp>

#include <string>

#include "core/api/JsonText.h"

namespace quellix::api::json {

using Json = nlohmann::json;
using api::Member;

inline std::string Text(const Json& v) {
  return ScalarText(v);
}

}  // namespace quellix::api::json
