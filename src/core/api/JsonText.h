#pragma once

// Reading values out of the gateway's JSON answers, shared by the readers of
// every method: members that may be missing and scalars in any form as text.
// Only the answer readers include this header.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/api/ApiAnswer.h"
#include "core/text/Trim.h"

namespace quellix::api {

// The deepest nesting of arrays and objects, strings skipped; stops counting
// once the limit is passed.
inline int NestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return deepest;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

// A member of an object, or null when v is no object or lacks it.
inline const nlohmann::json& Member(const nlohmann::json& v, const char* name) {
  static const nlohmann::json kNull;
  if (!v.is_object()) return kNull;
  const auto found = v.find(name);
  return found == v.end() ? kNull : *found;
}

// Any scalar as text: strings as they are, whole numbers in decimal, other
// numbers in the shortest form that reads back the same, truth values as
// "true"/"false"; null, arrays and objects as empty text.
inline std::string ScalarText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (v.is_number_float()) return NumberText(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return {};
}

}  // namespace quellix::api

// The same under the short names the conversion and the Taobao tab read
// with, beside a trimmed field and a wrapped list.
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
