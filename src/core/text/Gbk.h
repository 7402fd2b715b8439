#pragma once

// Text in the core is GBK bytes in std::string. Conversions go through
// GB18030, the superset of GBK that gives the same bytes for every GBK
// character and also holds every other character, so nothing is lost.

#include <string>
#include <string_view>

namespace quellix {

// UTF-8 to GBK. Used for the program's own literals (source files are UTF-8)
// and for text that arrives as UTF-8. Invalid UTF-8 bytes become "?".
std::string GbkFromUtf8(std::string_view utf8);

// The one helper for literals: turns a UTF-8 literal into GBK. Call it once
// per literal, for example when initialising a static constant.
inline std::string Gbk(std::string_view utf8Literal) {
  return GbkFromUtf8(utf8Literal);
}

// GBK to UTF-8, for the terminal and the window edge. Bytes that are not valid
// GBK/GB18030 become U+FFFD; a truncated sequence at the end too.
std::string Utf8FromGbk(std::string_view gbk);

// GBK to UTF-16 little-endian bytes (no byte-order mark).
std::string Utf16LeFromGbk(std::string_view gbk);

// True when every byte sequence of the text is valid GBK/GB18030.
bool IsValidGbk(std::string_view gbk);

}  // namespace quellix
