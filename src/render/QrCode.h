#pragma once

// QR codes of a poster's link: libqrencode, error correction M, 8-bit mode,
// drawn as whole pixels with the quiet zone of 4 modules kept.

#include <QColor>
#include <QRect>
#include <optional>
#include <string_view>
#include <vector>

class QPainter;

namespace quellix::render {

// The modules of one QR code, without its quiet zone.
struct QrModules {
  int size = 0;            // modules per side
  std::vector<bool> dark;  // size × size, row by row
  bool Dark(int x, int y) const {
    return dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)];
  }
};

inline constexpr int kQuietModules = 4;

// Nothing when the payload is empty or longer than a QR code holds.
std::optional<QrModules> EncodeQr(std::string_view payload);

// The pixels of one module in a box of this side: the largest whole number
// that fits the code and its quiet zone; 0 when not even one does.
int ModulePixels(const QrModules& code, int side);

// Draws the code and its white quiet zone centred in the box, modules of
// whole pixels; false (nothing drawn) when the box is too small.
bool DrawQr(QPainter& painter, const QRect& box, const QrModules& code, const QColor& dark);

}  // namespace quellix::render
