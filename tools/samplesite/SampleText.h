#pragma once

// Text functions of the sample site. The site composes every page in UTF-8 and
// turns the GBK pages into GB18030 bytes (the same bytes as GBK for every GBK
// character) once, just before sending. The site keeps its own converter
// (iconv, not the core's Gbk functions) on purpose: it stands in for the real
// pages, so the core's decoding is checked against an independent encoder.

#include <string>
#include <string_view>

namespace quellix::samplesite {

// UTF-8 to GB18030. A byte that is not valid UTF-8 becomes "?".
std::string GbkFromUtf8(std::string_view utf8);
// GB18030 to UTF-8. A byte that is not valid GB18030 becomes "?".
std::string Utf8FromGbk(std::string_view gbk);

// Escapes &, <, > and " for HTML text and attribute values.
std::string HtmlEscape(std::string_view text);

// "12.34" from a count of hundredths.
std::string CentsText(long long cents);

}  // namespace quellix::samplesite
