#include "core/fetch/GzipBody.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace quellix {
namespace {

// In zlib, windowBits also picks the wrapper: 15 is the largest window with a zlib header, and
// adding 16 writes a gzip header and trailer instead.
std::string Compress(const std::string& text, int windowBits) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // A single deflate call with Z_FINISH must take the whole text, so the buffer is sized for the
  // worst case; with too little room the call would not return Z_STREAM_END.
  std::string out(deflateBound(&zs, static_cast<uLong>(text.size())) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string Gzip(const std::string& text) {
  return Compress(text, 15 + 16);
}

// Text that does not compress to nothing, longer than several 32768-byte chunks.
std::string LongText(std::size_t bytes) {
  std::string text;
  // A fixed seed and wrapping unsigned arithmetic give the same text on each run. The result can
  // be one byte longer than asked, when the last letter is followed by a NUL.
  unsigned state = 12345;
  while (text.size() < bytes) {
    state = state * 1103515245u + 12345u;
    text += static_cast<char>('a' + (state >> 16) % 26);
    if ((state >> 8) % 13 == 0) text += '\0';
  }
  return text;
}

TEST(LooksGzippedTest, LooksAtSecondAndThirdByteOnly) {
  struct Case {
    std::string body;
    bool gzipped;
  };
  const Case cases[] = {
      {std::string(), false},
      {std::string("\x1f"), false},
      {std::string("\x1f\x8b"), false},
      {std::string("\x1f\x8b\x08"), true},
      {std::string("X\x8b\x08rest"), true},  // the first byte is not looked at
      {std::string("\x1f\x8b\x09"), false},
      {std::string("\x78\x9c\x01"), false},  // a zlib (deflate) stream
      {std::string("<html>"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksGzipped(c.body), c.gzipped) << "body size " << c.body.size();
}

TEST(InflateGzipTest, InflatesAcrossManyChunks) {
  const std::string text = LongText(200000);
  const std::string gz = Gzip(text);
  ASSERT_GT(gz.size(), 32768u);  // more than one input chunk as well
  std::string out;
  ASSERT_EQ(InflateGzip(gz, std::size_t{64} << 20, &out), InflateStatus::Ok);
  EXPECT_EQ(out, text);
}

TEST(InflateGzipTest, IgnoresBytesAfterTheStream) {
  std::string out;
  ASSERT_EQ(InflateGzip(Gzip("page") + "trailing junk", 1000, &out), InflateStatus::Ok);
  EXPECT_EQ(out, "page");
}

TEST(InflateGzipTest, EmptyStreamGivesEmptyText) {
  // The old content shows that a successful call replaces the string and does not append to it.
  std::string out = "left over";
  ASSERT_EQ(InflateGzip(Gzip(std::string()), 1000, &out), InflateStatus::Ok);
  EXPECT_EQ(out, "");
}

TEST(InflateGzipTest, DamagedStreamsFail) {
  const std::string gz = Gzip(LongText(50000));
  std::string corrupted = gz;
  // A plain gzip header takes 10 bytes, so bytes 20 to 59 lie in the compressed data and the
  // header still looks right.
  for (std::size_t i = 20; i < 60; ++i) corrupted[i] = static_cast<char>(corrupted[i] ^ 0xA5);
  std::string badTrailer = gz;
  badTrailer[badTrailer.size() - 6] = static_cast<char>(badTrailer[badTrailer.size() - 6] ^ 0x01);  // CRC
  const std::string cases[] = {
      gz.substr(0, gz.size() / 2),  // cut short
      gz.substr(0, 10),             // header only
      corrupted,
      badTrailer,
      std::string("X\x8b\x08not gzip at all"),
  };
  for (const std::string& body : cases) {
    std::string out = "left over";
    EXPECT_EQ(InflateGzip(body, std::size_t{64} << 20, &out), InflateStatus::Damaged) << "size " << body.size();
    EXPECT_TRUE(out.empty());
  }
}

TEST(InflateGzipTest, LimitCountsInflatedBytes) {
  const std::string text(100000, 'z');
  const std::string gz = Gzip(text);
  std::string out;
  EXPECT_EQ(InflateGzip(gz, text.size(), &out), InflateStatus::Ok);
  EXPECT_EQ(out.size(), text.size());
  // The limit is inclusive: 100000 bytes pass a limit of 100000 and fail one of 99999. The
  // compressed stream is far smaller than either, so its own size cannot trip the limit.
  EXPECT_EQ(InflateGzip(gz, text.size() - 1, &out), InflateStatus::TooLarge);
  EXPECT_TRUE(out.empty());
}

TEST(InflateDeflateTest, ZlibAndRawStreamsBothInflate) {
  const std::string text = LongText(90000);
  const std::string zlib = Compress(text, 15);
  const std::string raw = Compress(text, -15);
  for (const std::string* body : {&zlib, &raw}) {
    std::string out;
    EXPECT_EQ(InflateDeflate(*body, std::size_t{64} << 20, &out), InflateStatus::Ok);
    EXPECT_EQ(out, text);
    EXPECT_EQ(InflateDeflate(*body, text.size() - 1, &out), InflateStatus::TooLarge);
    EXPECT_TRUE(out.empty());
    std::string cut = "left over";
    EXPECT_EQ(InflateDeflate(body->substr(0, body->size() / 2), std::size_t{64} << 20, &cut), InflateStatus::Damaged);
    EXPECT_TRUE(cut.empty());
  }
}

TEST(InflateDeflateTest, NamesDeflateInAnyCase) {
  const struct {
    const char* value;
    bool deflate;
  } cases[] = {
      {" deflate\r\n", true}, {"Deflate", true}, {"DEFLATE ", true},   {"gzip", false},
      {"deflate2", false},    {"", false},       {"x-deflate", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesDeflate(c.value), c.deflate) << c.value;
}

}  // namespace
}  // namespace quellix
