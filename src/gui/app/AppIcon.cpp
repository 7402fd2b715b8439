#include "gui/app/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quellix {
namespace {

QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  QLinearGradient fill(0, 0, 0, s);
  fill.setColorAt(0, QColor(0xFF, 0x7A, 0x2E));
  fill.setColorAt(1, QColor(0xE0, 0x3A, 0x10));
  QPainterPath square;
  square.addRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.2, s * 0.2);
  painter.fillPath(square, fill);
  // A white ring with a tail: a "Q" that also reads as a magnifier.
  QPen ring(Qt::white, s * 0.11, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(ring);
  painter.drawEllipse(QRectF(s * 0.22, s * 0.2, s * 0.48, s * 0.48));
  painter.drawLine(QPointF(s * 0.58, s * 0.6), QPointF(s * 0.78, s * 0.8));
  return pixmap;
}

}  // namespace

QIcon AppIcon() {
  static const QIcon icon = [] {
    QIcon result;
    for (int size : {16, 22, 32, 48, 64}) result.addPixmap(DrawIcon(size));
    return result;
  }();
  return icon;
}

}  // namespace quellix
