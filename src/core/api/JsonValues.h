#pragma once

// The answer readers' helpers of core/api/JsonText.h under the short names
// the readers use: a member that is missing, or a value of another type,
// reads as null or empty text.

#include <nlohmann/json.hpp>

#include <string>

#include "core/api/JsonText.h"
#include "core/text/Trim.h"

namespace quellix::api::json {

using Json = nlohmann::json;
using api::Member;

inline std::string Text(const Json& v) {
  return ScalarText(v);
}

// A member as trimmed text.
inline std::string Field(const Json& v, const char* name) {
  return Trimmed(Text(Member(v, name)));
}

// A list as the gateway sends it: a plain array, or wrapped in an object
// named after its elements ({"x_list":{"x_list":[...]}} or {"string":[...]});
// anything else reads as an empty list.
inline const Json& List(const Json& v) {
  static const Json kEmpty = Json::array();
  if (v.is_array()) return v;
  if (v.is_object() && v.size() == 1 && v.begin()->is_array()) return *v.begin();
  return kEmpty;
}

}  // namespace quellix::api::json
