/*
 * Converts page text between UTF-8 and GB18030 through the same codec call with the two encodings
 * swapped, and prepares text and amounts for HTML pages; no function keeps state.
 */
#include "samplesite/SampleText.h"

#include "core/platform/TextCodec.h"

namespace quellix::samplesite {

// An unconvertible byte becomes '?', as the pages of the real site show it.
std::string GbkFromUtf8(std::string_view utf8) {
  std::string out;
  platform::ConvertText(platform::Encoding::Utf8, platform::Encoding::Gb18030, utf8, "?", &out);
  return out;
}

std::string Utf8FromGbk(std::string_view gbk) {
  std::string out;
  platform::ConvertText(platform::Encoding::Gb18030, platform::Encoding::Utf8, gbk, "?", &out);
  return out;
}

// The input is read once, so the & of an inserted entity is not escaped again.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

std::string CentsText(long long cents) {
  char buffer[32];
  // The remainder is padded to two digits: 1205 gives 12 and 5, printed as 12.05.
  std::snprintf(buffer, sizeof buffer, "%lld.%02lld", cents / 100, cents % 100);
  return buffer;
}

}  // namespace quellix::samplesite
