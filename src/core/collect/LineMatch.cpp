/*
 * Uses cheap substring searches to choose candidate ranges, so the matcher runs only on lines that
 * could succeed. FirstLineMatch jumps between occurrences of the first piece, and PiecesInOrder
 * rejects lines lacking the rest.
 */
#include "core/collect/LineMatch.h"

namespace quellix {
namespace {

// Whether pieces occur in order, without overlapping, inside [from, to).
bool PiecesInOrder(std::string_view text, std::size_t from, std::size_t to, const std::vector<std::string>& pieces) {
  // Cut only at the end, so positions remain offsets into text.
  const std::string_view range = text.substr(0, to);
  std::size_t pos = from;
  for (const std::string& piece : pieces) {
    const std::size_t at = range.find(piece, pos);
    if (at == std::string_view::npos) return false;
    // Continuing behind the piece prevents one character from serving two pieces.
    pos = at + piece.size();
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> FirstLineMatch(Matcher& matcher, const LinePattern& linePattern,
                                                       std::string_view text) {
  const std::vector<std::string>& pieces = linePattern.pieces;
  // front and back need at least one piece.
  if (pieces.empty()) return std::nullopt;
  matcher.SetPattern(linePattern.pattern);
  const std::string& first = pieces.front();
  const std::string& last = pieces.back();

  std::size_t searchFrom = 0;
  while (searchFrom < text.size()) {
    const std::size_t begin = text.find(first, searchFrom);
    if (begin == std::string_view::npos) break;
    std::size_t lineEnd = text.find('\n', begin);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    // Set before the checks, so every continue moves on to the next line.
    searchFrom = lineEnd;
    if (!PiecesInOrder(text, begin, lineEnd, pieces)) continue;

    // PiecesInOrder has found the last piece on this line, so rfind succeeds and the subtraction
    // cannot wrap.
    const std::size_t lastAt = text.rfind(last, lineEnd - last.size());
    const std::size_t end = lastAt + last.size();
    if (end - begin > kMaxLineSpan) continue;
    matcher.SetSubject(std::string(text.substr(begin, end - begin)));
    if (!matcher.Match()) continue;
    std::vector<std::string> groups;
    for (int g = 0; g <= matcher.GroupCount(); ++g) groups.push_back(matcher.Group(g));
    return groups;
  }
  return std::nullopt;
}

}  // namespace quellix
