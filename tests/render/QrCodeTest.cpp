// QR codes: whole-pixel modules centred in their box with the quiet zone
// kept, and the most a code of error correction M holds.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>

#include "render/QrCode.h"
#include "support/QrCodes.h"

namespace quellix::render {
namespace {

// Compares each pixel with a layout worked out again here, so DrawQr and ModulePixels must agree
// on scale, centring and colours.
TEST(QrCode, ModulesAreWholePixelsCentredInsideTheQuietZone) {
  const std::string link = "https://s.click.taobao.com/t?e=m%3D2%26s%3DAbCdEf";
  const auto code = EncodeQr(link);
  ASSERT_TRUE(code);
  const QColor grey(200, 200, 200);
  for (const int side : {code->size + 2 * kQuietModules, 100, 173, 260}) {
    SCOPED_TRACE(side);
    // The ten grey pixels on each side of the box show up anything painted outside it.
    QImage image(side + 20, side + 20, QImage::Format_RGB32);
    image.fill(grey);
    {
      QPainter painter(&image);
      ASSERT_TRUE(DrawQr(painter, QRect(10, 10, side, side), *code, Qt::black));
    }
    const int module = ModulePixels(*code, side);
    const int whole = (code->size + 2 * kQuietModules) * module;
    EXPECT_GE(module, 1);
    EXPECT_GT(whole + (code->size + 2 * kQuietModules), side);  // the largest that fits
    // With an odd remainder the integer division leaves the extra pixel at the right and bottom:
    // 41 spare pixels put 20 before the code.
    const int left = 10 + (side - whole) / 2;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Left of or above the code this division rounds towards zero, so mx and my count only
        // after the bounds check below.
        const int mx = (x - left) / module - kQuietModules;
        const int my = (y - left) / module - kQuietModules;
        QColor want = grey;
        if (x >= left && y >= left && x < left + whole && y < left + whole) {
          // Dark is asked only for coordinates within the code; the quiet zone is white, and the
          // box's leftover edge stays grey.
          const bool inside = mx >= 0 && my >= 0 && mx < code->size && my < code->size;
          want = inside && code->Dark(mx, my) ? QColor(Qt::black) : QColor(Qt::white);
        }
        ASSERT_EQ(image.pixelColor(x, y), want) << x << "," << y;
      }
    }
    // zbar needs more than one pixel a module in a picture this small.
    if (module > 1) {
      EXPECT_EQ(testing::ReadQrCodes(image), std::vector<std::string>{link});
    }
  }
}

TEST(QrCode, BoxTooSmallDrawsNothing) {
  const auto code = EncodeQr("https://s.click.taobao.com/t?e=abc");
  ASSERT_TRUE(code);
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::gray);
  const QImage before = image;
  {
    QPainter painter(&image);
    // One pixel narrower than a module a pixel needs; the unchanged picture shows that no white
    // background was painted either.
    EXPECT_FALSE(DrawQr(painter, QRect(0, 0, code->size + 2 * kQuietModules - 1, 40), *code, Qt::black));
  }
  EXPECT_EQ(image, before);
}

TEST(QrCode, HoldsUpTo2331BytesAtErrorCorrectionM) {
  EXPECT_FALSE(EncodeQr(""));
  const auto largest = EncodeQr(std::string(2331, 'a'));
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->size, 177);  // version 40
  // Version 40 is the largest there is, so one byte more fits no code.
  EXPECT_FALSE(EncodeQr(std::string(2332, 'a')));
}

}  // namespace
}  // namespace quellix::render
