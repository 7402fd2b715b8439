#pragma once

// Blanks and control characters (the bytes up to the space) cut from both
// ends of a text. GBK trail bytes are 0x40 and above, so a GBK text is never
// cut inside a character.

#include <string>
#include <string_view>

namespace quellix {

inline std::string_view TrimmedView(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

inline std::string Trimmed(std::string_view text) {
  return std::string(TrimmedView(text));
}

}  // namespace quellix
