#pragma once

// Decoding of gzip-compressed answer bodies. The fetcher does not trust the
// Content-Encoding header: a body is inflated when its second and third bytes
// are the second byte of the gzip signature (0x8B) and the deflate method
// number (0x08); every other body is kept as it came.

#include <cstddef>
#include <string>
#include <string_view>

namespace quellix {

// True when bytes 1 and 2 of body are 0x8B and 0x08. A body shorter than three
// bytes never is. The first byte is not looked at.
bool LooksGzipped(std::string_view body);

enum class InflateStatus {
  Ok,
  Damaged,   // not a complete, valid compressed stream
  TooLarge,  // the inflated text would be longer than the limit
};

// Inflates body with zlib in automatic-header mode (window bits 15 + 32),
// reading and writing in 32768-byte chunks, into *out. Stops at the end of the
// first compressed stream; bytes after it are ignored. On any status but Ok,
// *out is left empty.
InflateStatus InflateGzip(std::string_view body, std::size_t maxBytes, std::string* out);

}  // namespace quellix
