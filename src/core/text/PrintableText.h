#pragma once

// Text from outside (the gateway's messages) made safe to print on a
// terminal or put into one line of a message: control characters, which a
// terminal would obey (screen clear, window title, cursor moves) or which
// would start a line that seems to come from the program, are replaced.

#include <string>
#include <string_view>

namespace quellix {

enum class LineFeeds { Replace, Keep };

// UTF-8 text with every C0 control, DEL, C1 control (U+0080 to U+009F) and
// bidirectional override (U+202A to U+202E, U+2066 to U+2069) replaced by a
// space; with LineFeeds::Keep an LF stays (CR still goes). Other bytes,
// broken UTF-8 included, are kept as they are.
std::string PrintableText(std::string_view utf8, LineFeeds lineFeeds = LineFeeds::Replace);

}  // namespace quellix
