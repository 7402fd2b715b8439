#pragma once

// GB18030 (which contains GBK) by table, one character at a time, with the
// mapping and the error cases of the GNU C library's iconv: the Windows build
// converts with it, since the code page 54936 of the system is not there on
// every installation (Wine has none). Tables: Gb18030Table.inc, written by
// tools/gb18030/MakeTable.cpp.

#include <cstddef>
#include <string>
#include <string_view>

namespace quellix::platform::gb18030 {

enum class Step {
  Character,   // a whole character of `length` bytes
  Invalid,     // the first byte starts no character
  Incomplete,  // the bytes end inside a character
};

struct Decoded {
  Step step = Step::Invalid;
  char32_t codePoint = 0;
  std::size_t length = 0;
};

// The character at the start of `bytes` (not empty).
Decoded DecodeOne(std::string_view bytes);

// Appends the GB18030 code of the code point; false (nothing appended) for a
// surrogate or a value above U+10FFFF.
bool EncodeOne(char32_t codePoint, std::string* out);

// Appends the GB2312 (EUC-CN) code of the code point, as iconv's "GB2312"
// gives it (the tag characters U+E0000 to U+E007F are left out); false
// (nothing appended) when GB2312 has no code for it.
bool EncodeGb2312(char32_t codePoint, std::string* out);

// The GB2312 (EUC-CN) character at the start of `bytes` (not empty), as
// iconv's "GB2312" reads it.
Decoded DecodeGb2312(std::string_view bytes);

}  // namespace quellix::platform::gb18030
