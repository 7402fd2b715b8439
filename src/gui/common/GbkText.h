#pragma once

// The window edge of the text layer: GBK bytes of the core to QString for
// display, what the user typed back to GBK, and the program's own UTF-8
// literals as QString.

#include <QString>

#include <string>
#include <string_view>

namespace quellix {

QString FromGbk(std::string_view gbk);
std::string ToGbk(const QString& text);

// A UTF-8 literal of the source (a Chinese caption or message) as a QString.
inline QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// UTF-8 text of the core (conversions, share texts, posters) as a QString.
inline QString Utf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace quellix
