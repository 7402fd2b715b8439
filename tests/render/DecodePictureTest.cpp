// Pictures of the formats posters take, broken ones and ones too large to decode.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <string>

#include "core/text/Gbk.h"
#include "render/PosterRenderer.h"

namespace quellix::render {
namespace {

// Encodes a 64×48 picture of one colour as the named format through Qt's image writers and returns
// the file's bytes. A format Qt cannot write fails the expectation with its name, and the test
// goes on with the bytes there are.
std::string Encoded(const char* format) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes.toStdString();
}

// A PNG signature and header (with its CRC) claiming 20000×20000 pixels of
// 8-bit RGB, then an empty data chunk.
std::string HugePngHeader() {
  const unsigned char bytes[] = {0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                 'I',  'H',  'D',  'R',  0x00, 0x00, 0x4E, 0x20, 0x00, 0x00, 0x4E, 0x20,
                                 0x08, 0x02, 0x00, 0x00, 0x00, 0x6C, 0x12, 0xD1, 0x6E, 0x00, 0x00, 0x00,
                                 0x00, 'I',  'D',  'A',  'T',  0x35, 0xAF, 0x06, 0x1E};
  // The length is passed because the array holds zeros: a string made from the pointer alone would
  // end after eight bytes.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(DecodePicture, TakesJpegPngAndWebpAndRefusesTheRest) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // empty: decoded
  };
  // The PNG cut to 20 bytes keeps its 8-byte signature and ends inside the header chunk, so it
  // must be told as damaged, not as an unknown format.
  const Case cases[] = {
      {"jpeg", Encoded("JPEG"), ""},
      {"png", Encoded("PNG"), ""},
      {"webp", Encoded("WEBP"), ""},
      {"broken_bytes", std::string("\x01\x02not a picture at all\xff\xfe"), "不是 JPEG、PNG 或 WebP"},
      {"png_cut_after_its_signature", Encoded("PNG").substr(0, 20), "已损坏"},
      {"png_header_of_20000_a_side", HugePngHeader(), "超过 8000 像素"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand, so that an empty reason after a good picture shows that DecodePicture
    // clears it.
    std::string reason = "left from before";
    const QImage image = DecodePicture(c.bytes, &reason);
    if (*c.reason == '\0') {
      EXPECT_EQ(image.size(), QSize(64, 48));
      EXPECT_TRUE(reason.empty()) << Utf8FromGbk(reason);
    } else {
      EXPECT_TRUE(image.isNull());
      // The table's words are UTF-8 and the reason is GBK: the words are converted for the search,
      // the reason only for printing.
      EXPECT_NE(reason.find(Gbk(c.reason)), std::string::npos) << Utf8FromGbk(reason);
    }
  }
}

TEST(EncodePoster, PngKeepsEveryPixelAndJpegReadsBack) {
  QImage poster(120, 80, QImage::Format_RGB32);
  poster.fill(QColor(255, 255, 255));
  // One pixel in each column, the row starting again at 0 from x = 80, so that it stays below the
  // height of 80.
  for (int x = 0; x < 120; ++x) poster.setPixelColor(x, x % 80, QColor(230, 33, 41));
  std::string reason;
  const QByteArray png = EncodePng(poster);
  // QImage's comparison takes the format into account, so the decoded picture is brought to the
  // poster's format first.
  EXPECT_EQ(DecodePicture(png.toStdString(), &reason).convertToFormat(QImage::Format_RGB32), poster);
  const QByteArray jpeg = EncodeJpeg(poster);
  ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
  // JPEG loses detail, so only the size is compared.
  EXPECT_EQ(DecodePicture(jpeg.toStdString(), &reason).size(), poster.size());
  EXPECT_TRUE(EncodePng(QImage()).isEmpty());
}

}  // namespace
}  // namespace quellix::render
