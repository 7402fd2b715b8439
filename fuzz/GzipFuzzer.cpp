// Gzip inflation: any body either inflates within the limit or is refused;
// a body compressed here always comes back as it was.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/fetch/GzipBody.h"

namespace {

// Compresses data in one deflate call. An empty result means failure, since even empty input packs
// to a header and trailer, so the caller can skip its round-trip checks on it.
std::string GzipOf(const std::string& data) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // format.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int ret = deflate(&zs, Z_FINISH);
  // avail_out is what was left unused, so this cuts the buffer to the bytes written.
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  return ret == Z_STREAM_END ? out : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quellix;
  const std::string body = quellix::fuzz::AsText(data, size);
  constexpr std::size_t kLimit = std::size_t{1} << 20;

  std::string out;
  const InflateStatus status = InflateGzip(body, kLimit, &out);
  // A refusal must also leave no partial output behind.
  QUELLIX_FUZZ_CHECK(status == InflateStatus::Ok ? out.size() <= kLimit : out.empty());
  (void)LooksGzipped(body);

  const std::string packed = GzipOf(body);
  if (!packed.empty()) {
    QUELLIX_FUZZ_CHECK(LooksGzipped(packed));
    // out still holds the first inflation's result, so the comparison below also proves that
    // InflateGzip replaces its output rather than appending to it.
    QUELLIX_FUZZ_CHECK(InflateGzip(packed, kLimit, &out) == InflateStatus::Ok);
    QUELLIX_FUZZ_CHECK(out == body);
    // Cut short, it never inflates.
    QUELLIX_FUZZ_CHECK(InflateGzip(std::string_view(packed).substr(0, packed.size() - 1), kLimit, &out) !=
                       InflateStatus::Ok);
  }
  return 0;
}
