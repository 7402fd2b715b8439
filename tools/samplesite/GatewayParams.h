#pragma once

// Reading the sample gateway's request parameters, for every method it answers.

#include <optional>
#include <string>

namespace quellix::samplesite {

// A whole number of at most 12 digits, nothing else; none for other text.
inline std::optional<long long> Whole(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace quellix::samplesite
