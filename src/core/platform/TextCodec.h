#pragma once

// Converting text between the encodings the program meets: UTF-8, GB18030
// (which contains GBK) and UTF-16LE. iconv on POSIX; on Windows the tables of Gb18030.h
// (with iconv's mapping) and the system's UTF-8 code page.

#include <string>
#include <string_view>

namespace quellix::platform {

enum class Encoding { Utf8, Gb18030, Utf16Le };

// Converts the whole input into *out. A byte sequence that cannot be
// converted is skipped one byte at a time and `replacement` is written for
// it; a truncated sequence at the end is replaced once. Returns false when
// anything was replaced. Throws std::runtime_error when the system cannot
// convert between the two at all.
bool ConvertText(Encoding from, Encoding to, std::string_view in, std::string_view replacement, std::string* out);

}  // namespace quellix::platform
