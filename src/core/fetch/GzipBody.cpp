/*
 * Inflates compressed bodies held in memory. InflateGzip and InflateDeflate differ in the window
 * bits they choose; both then run the one loop in Inflate, which feeds zlib chunk by chunk and
 * checks the size limit before it keeps each piece. The text gathers in a local string and reaches
 * the caller's string once the stream has ended properly.
 */
#include "core/fetch/GzipBody.h"

#include <zlib.h>

#include <algorithm>

namespace quellix {
namespace {

constexpr std::size_t kChunk = 32768;
constexpr int kAutoHeaderWindowBits = 15 + 32;
constexpr int kZlibWindowBits = 15;
// A negative value tells zlib to expect bare deflate data, without header or checksum.
constexpr int kRawWindowBits = -15;

// Owns an inflate stream for the length of one call.
class InflateStream {
 public:
  explicit InflateStream(int windowBits) { ok_ = inflateInit2(&stream_, windowBits) == Z_OK; }
  ~InflateStream() {
    // inflateEnd may run only on a stream that inflateInit2 has set up.
    if (ok_) inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  bool ok() const { return ok_; }
  z_stream* get() { return &stream_; }

 private:
  // Zeroed because inflateInit2 reads the allocator and input fields; null allocators select
  // zlib's defaults.
  z_stream stream_{};
  bool ok_ = false;
};

// Inflates body with the given window bits (see InflateGzip).
InflateStatus Inflate(std::string_view body, std::size_t maxBytes, int windowBits, std::string* out);

}  // namespace

bool LooksGzipped(std::string_view body) {
  // The casts matter where char is signed: 0x8B would otherwise compare as a negative number.
  return body.size() >= 3 && static_cast<unsigned char>(body[1]) == 0x8B && static_cast<unsigned char>(body[2]) == 0x08;
}

InflateStatus InflateGzip(std::string_view body, std::size_t maxBytes, std::string* out) {
  return Inflate(body, maxBytes, kAutoHeaderWindowBits, out);
}

bool NamesDeflate(std::string_view contentEncoding) {
  const std::size_t first = contentEncoding.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  const std::size_t last = contentEncoding.find_last_not_of(" \t\r\n");
  // For " Deflate\r\n", first is 1 and last is 7, which leaves the seven letters. A list such as
  // "gzip, deflate" fails the length test below.
  const std::string_view value = contentEncoding.substr(first, last - first + 1);
  constexpr std::string_view kDeflate = "deflate";
  if (value.size() != kDeflate.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i] >= 'A' && value[i] <= 'Z' ? static_cast<char>(value[i] - 'A' + 'a') : value[i];
    if (c != kDeflate[i]) return false;
  }
  return true;
}

InflateStatus InflateDeflate(std::string_view body, std::size_t maxBytes, std::string* out) {
  // A zlib header: compression method 8 in the low nibble of the first byte,
  // and the two bytes together a multiple of 31.
  bool zlib = false;
  if (body.size() >= 2) {
    const unsigned first = static_cast<unsigned char>(body[0]);
    const unsigned second = static_cast<unsigned char>(body[1]);
    // The bytes 0x78 0x9C pass: the low nibble is 8 and 0x789C is 30876, or 31 * 996.
    zlib = (first & 0x0Fu) == 8 && ((first << 8) | second) % 31 == 0;
  }
  return Inflate(body, maxBytes, zlib ? kZlibWindowBits : kRawWindowBits, out);
}

namespace {

InflateStatus Inflate(std::string_view body, std::size_t maxBytes, int windowBits, std::string* out) {
  // Cleared up front, so each early return leaves it empty.
  out->clear();
  InflateStream inflater(windowBits);
  if (!inflater.ok()) return InflateStatus::Damaged;
  z_stream* zs = inflater.get();

  std::string result;
  unsigned char buffer[kChunk];
  std::size_t consumed = 0;  // bytes of body handed to zlib so far
  for (;;) {
    // New input is handed over only when zlib has used up the last chunk; replacing next_in sooner
    // would lose bytes.
    if (zs->avail_in == 0 && consumed < body.size()) {
      const std::size_t take = std::min(kChunk, body.size() - consumed);
      zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + consumed));
      zs->avail_in = static_cast<uInt>(take);
      consumed += take;
    }
    zs->next_out = buffer;
    zs->avail_out = static_cast<uInt>(kChunk);
    const int ret = inflate(zs, Z_NO_FLUSH);
    const std::size_t produced = kChunk - zs->avail_out;
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) return InflateStatus::Damaged;
    // Subtracting avoids an overflowing sum. With a limit of 100000 and 98304 bytes kept, 1696
    // more are accepted and 1697 give TooLarge.
    if (produced > maxBytes - std::min(maxBytes, result.size())) return InflateStatus::TooLarge;
    result.append(reinterpret_cast<const char*>(buffer), produced);
    if (ret == Z_STREAM_END) break;
    // No progress possible: the input has run out before the end of the stream.
    if (ret == Z_BUF_ERROR || (produced == 0 && zs->avail_in == 0 && consumed >= body.size())) {
      return InflateStatus::Damaged;
    }
  }
  *out = std::move(result);
  return InflateStatus::Ok;
}

}  // namespace
}  // namespace quellix
