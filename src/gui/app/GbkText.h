#pragma once

// The window edge of the text layer: GBK bytes of the core to QString for
// display, and what the user typed back to GBK.

#include <QString>

#include <string>
#include <string_view>

namespace quellix {

QString FromGbk(std::string_view gbk);
std::string ToGbk(const QString& text);

}  // namespace quellix
