#pragma once

// Draws posters with Qt Gui (QImage and QPainter), the same picture in the
// desktop program and in quellix-cli for the same content and layout.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <string>
#include <string_view>
#include <vector>

#include "core/poster/PosterContent.h"
#include "core/poster/PosterLayout.h"

namespace quellix::render {

// What drawing one poster found; messages are GBK.
struct DrawnPoster {
  QImage image;                    // null when the poster could not be drawn
  std::string error;               // why not (a QR payload too long for a QR code, ...)
  std::vector<std::string> notes;  // what was drawn in place of something (a placeholder picture, a cut title)
  QRect titleInk;                  // the bounding box of the title's pixels, for checks
};

// Decodes a picture (JPEG, PNG, WebP), refusing one larger than the limit
// in pixels per side before decoding it; a null image and *reason otherwise.
QImage DecodePicture(std::string_view bytes, std::string* reason);

// A drawn poster as the bytes of a PNG file, compressed for speed (zlib
// level 2: a tall poster in about 30 ms on one core), or of a JPEG file at
// quality 90. Empty when the image cannot be encoded.
QByteArray EncodePng(const QImage& poster);
QByteArray EncodeJpeg(const QImage& poster);

// Draws one poster; a null picture gives the placeholder.
DrawnPoster DrawPoster(const poster::PosterLayout& layout, const poster::PosterContent& content, const QImage& picture);

}  // namespace quellix::render
