/*
 * Replaces control characters and bidirectional formatting characters in UTF-8 text by spaces, one
 * space per character however many bytes it has. ControlAt measures the character and
 * PrintableText skips that many bytes.
 */
#include "core/text/PrintableText.h"

namespace quellix {
namespace {

// The length of the character to replace at text[i], or 0 to keep it.
std::size_t ControlAt(std::string_view text, std::size_t i) {
  const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char c = byte(i);
  if (c < 0x20 || c == 0x7f) return 1;
  // U+0080 to U+009F, two bytes in UTF-8. The size checks keep a sequence cut off at the end from
  // being read past.
  if (c == 0xc2 && i + 1 < text.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9f) return 2;
  if (c == 0xe2 && i + 2 < text.size()) {
    const unsigned char second = byte(i + 1);
    const unsigned char third = byte(i + 2);
    if (second == 0x80 && third >= 0xaa && third <= 0xae) return 3;  // U+202A..U+202E
    if (second == 0x81 && third >= 0xa6 && third <= 0xa9) return 3;  // U+2066..U+2069
  }
  return 0;
}

}  // namespace

std::string PrintableText(std::string_view utf8, LineFeeds lineFeeds) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // With Keep, "a\r\nb" becomes "a \nb": only the line feed is spared.
    const std::size_t control = utf8[i] == '\n' && lineFeeds == LineFeeds::Keep ? 0 : ControlAt(utf8, i);
    if (control == 0) {
      out += utf8[i++];
      continue;
    }
    out += ' ';
    i += control;
  }
  return out;
}

}  // namespace quellix
