#pragma once

// First match of a pattern that cannot cross a line ("." stops at a line
// feed and the pattern holds nothing else that could), found line by line.
// A line is tried only when the pattern's literal pieces occur on it in
// order, and only from the first occurrence of the first piece to the end of
// the last occurrence of the last piece. Every match of the pattern lies in
// such a range, so the result is the pattern's first match on the whole text,
// while pages full of near misses never reach the backtracking matcher.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/Matcher.h"

namespace quellix {

struct LinePattern {
  std::string pattern;              // used exactly as written
  std::vector<std::string> pieces;  // literals every match holds in this order; the
                                    // first starts the match, the last ends it
};

// A range longer than this is not searched: no page the program reads has
// such a line, and searching it could take very long.
inline constexpr std::size_t kMaxLineSpan = 1 << 20;

// The groups (0 = whole match) of the first match, or nothing. Uses matcher
// for the search (its pattern and subject change).
std::optional<std::vector<std::string>> FirstLineMatch(Matcher& matcher, const LinePattern& linePattern,
                                                       std::string_view text);

}  // namespace quellix
