#pragma once

// Bytes cut from both ends of a text. The usual set is every blank and
// control character (the bytes up to the space); a text with its own rules
// names a narrower set. GBK trail bytes are 0x40 and above, so a GBK text is
// never cut inside a character. Full-width blanks (A1 A1) are text and stay.

#include <string>
#include <string_view>

namespace quellix {

enum class TrimSet {
  Controls,     // the bytes up to the space: blanks, tabs, CR, LF, other controls
  SpaceAndTab,  // spaces and tabs only: a profile file's line keeps its CR and controls
  Space,        // spaces only
};

constexpr bool IsTrimmed(unsigned char byte, TrimSet set) {
  switch (set) {
    case TrimSet::Controls:
      return byte <= ' ';
    case TrimSet::SpaceAndTab:
      return byte == ' ' || byte == '\t';
    case TrimSet::Space:
      return byte == ' ';
  }
  return false;
}

inline std::string_view TrimmedView(std::string_view text, TrimSet set = TrimSet::Controls) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsTrimmed(static_cast<unsigned char>(text[begin]), set)) ++begin;
  while (end > begin && IsTrimmed(static_cast<unsigned char>(text[end - 1]), set)) --end;
  return text.substr(begin, end - begin);
}

inline std::string Trimmed(std::string_view text, TrimSet set = TrimSet::Controls) {
  return std::string(TrimmedView(text, set));
}

}  // namespace quellix
