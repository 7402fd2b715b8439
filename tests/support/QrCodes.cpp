/*
 * Turns a picture into tightly packed 8-bit grey bytes, has zbar scan them for QR codes alone, and
 * copies out what each one holds.
 */
#include "support/QrCodes.h"

#include <zbar.h>

#include <memory>

namespace quellix::testing {

using namespace zbar;  // the C API; zbar.h puts it in this namespace for C++

std::vector<std::string> ReadQrCodes(const QImage& image) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  const auto width = static_cast<unsigned>(grey.width());
  const auto height = static_cast<unsigned>(grey.height());
  // zbar wants the rows packed, without QImage's padding.
  std::string pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < grey.height(); ++y) {
    // Rows in a QImage are aligned to four bytes: at a width of 173 each takes 176, of which 173
    // are copied.
    pixels.append(reinterpret_cast<const char*>(grey.constScanLine(y)), width);
  }
  const std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(
      zbar_image_scanner_create(), &zbar_image_scanner_destroy);
  // ZBAR_NONE addresses all kinds of code, so this must come before QR codes are switched on
  // again.
  zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
  const std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> frame(zbar_image_create(), &zbar_image_destroy);
  zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(frame.get(), width, height);
  // No cleanup handler is given, because the string keeps the bytes; it is declared before the
  // frame and so outlives it.
  zbar_image_set_data(frame.get(), pixels.data(), pixels.size(), nullptr);
  std::vector<std::string> codes;
  // Nothing found (0) and a failed scan (-1) both give an empty list.
  if (zbar_scan_image(scanner.get(), frame.get()) <= 0) return codes;
  for (const zbar_symbol_t* symbol = zbar_image_first_symbol(frame.get()); symbol != nullptr;
       symbol = zbar_symbol_next(symbol)) {
    codes.emplace_back(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
  }
  return codes;
}

}  // namespace quellix::testing
