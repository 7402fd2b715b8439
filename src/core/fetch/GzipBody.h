#pragma once

// Decoding of compressed answer bodies. The fetcher does not trust the
// Content-Encoding header for gzip: a body is inflated when its second and
// third bytes are the second byte of the gzip signature (0x8B) and the
// deflate method number (0x08). A body announced as "deflate" that is not
// gzip is inflated as a zlib stream or, without the zlib header, as raw
// deflate (servers send both under that name); every other body is kept as
// it came.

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

// Whether a Content-Encoding header value names deflate (any case, blanks
// around it allowed).
bool NamesDeflate(std::string_view contentEncoding);

// Inflates a body announced as deflate: a zlib stream when the first two
// bytes are a zlib header (method 8, check bits right), raw deflate
// otherwise. The same chunks, limit and statuses as InflateGzip.
InflateStatus InflateDeflate(std::string_view body, std::size_t maxBytes, std::string* out);

}  // namespace quellix
