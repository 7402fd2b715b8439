/*
 * Turns a payload into a square grid of modules, then paints it at a whole-pixel scale. EncodeQr
 * copies the grid out of libqrencode's result, so DrawQr needs only the QrModules and the scale
 * from ModulePixels.
 */
#include "render/QrCode.h"

#include <qrencode.h>

#include <QPainter>
#include <algorithm>
#include <memory>
#include <string>

namespace quellix::render {

std::optional<QrModules> EncodeQr(std::string_view payload) {
  if (payload.empty() || payload.size() > 7089) return std::nullopt;
  const std::string bytes(payload);
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                        QR_ECLEVEL_M),
      &QRcode_free);
  // A payload can pass the length check and still be too long for 8-bit mode at level M; the
  // library then returns null.
  if (!code) return std::nullopt;
  QrModules modules;
  modules.size = code->width;
  const auto count = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
  modules.dark.resize(count);
  // Only the lowest bit tells dark from light; the others describe the module's role.
  for (std::size_t i = 0; i < count; ++i) modules.dark[i] = (code->data[i] & 1) != 0;
  return modules;
}

int ModulePixels(const QrModules& code, int side) {
  if (code.size <= 0) return 0;
  // 25 modules in a side of 100 give 100 / 33 = 3 pixels; a side of 32 gives 0.
  return side / (code.size + 2 * kQuietModules);
}

bool DrawQr(QPainter& painter, const QRect& box, const QrModules& code, const QColor& dark) {
  const int module = ModulePixels(code, std::min(box.width(), box.height()));
  if (module < 1) return false;
  const int whole = (code.size + 2 * kQuietModules) * module;
  const int left = box.x() + (box.width() - whole) / 2;
  const int top = box.y() + (box.height() - whole) / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(QRect(left, top, whole, whole), Qt::white);
  const int origin = kQuietModules * module;
  for (int y = 0; y < code.size; ++y) {
    // Runs of dark modules in a row as one rectangle each.
    for (int x = 0; x < code.size;) {
      if (!code.Dark(x, y)) {
        ++x;
        continue;
      }
      // Dark modules at x 2 to 4 give end = 5, one rectangle 3 modules wide.
      int end = x;
      while (end < code.size && code.Dark(end, y)) ++end;
      painter.fillRect(QRect(left + origin + x * module, top + origin + y * module, (end - x) * module, module), dark);
      x = end;
    }
  }
  painter.restore();
  return true;
}

}  // namespace quellix::render
