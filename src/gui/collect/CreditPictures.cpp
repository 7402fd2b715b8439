/*
 * Draws a seller credit level as a row of equal symbols on a transparent picture.
 * CreditLevelPicture looks up the symbol and its count for an index, then calls DrawSymbol once
 * for each with a rectangle moved further to the right. DrawSymbol picks an outline and two
 * colours and paints the outline, a shine and, for the crowns, the tips. The outlines are given in
 * fractions of the rectangle, so they scale with it.
 */
#include "gui/collect/CreditPictures.h"

#include <QPainter>
#include <QPainterPath>

#include "core/collect/Conditions.h"

namespace quellix {
namespace {

constexpr int kSymbolSize = 16;
// One pixel more than kSymbolSize. Five symbols begin at x 2.5, 19.5, 36.5, 53.5 and 70.5, and the
// last ends at 83.5, inside the 120 pixels of the picture.
constexpr int kSymbolStep = 17;

QPainterPath HeartPath(const QRectF& r) {
  QPainterPath path;
  const qreal w = r.width();
  const qreal h = r.height();
  path.moveTo(r.left() + w * 0.5, r.top() + h * 0.92);
  // The second control point lies outside r, at -0.02 of the width, but it only pulls the curve;
  // the outline itself stays inside. The two right-hand curves mirror the left ones with 1 - x, so
  // a change here has to be repeated there.
  path.cubicTo(r.left() + w * 0.1, r.top() + h * 0.62, r.left() - w * 0.02, r.top() + h * 0.32, r.left() + w * 0.2,
               r.top() + h * 0.14);
  path.cubicTo(r.left() + w * 0.36, r.top() + h * 0.02, r.left() + w * 0.48, r.top() + h * 0.14, r.left() + w * 0.5,
               r.top() + h * 0.28);
  path.cubicTo(r.left() + w * 0.52, r.top() + h * 0.14, r.left() + w * 0.64, r.top() + h * 0.02, r.left() + w * 0.8,
               r.top() + h * 0.14);
  path.cubicTo(r.left() + w * 1.02, r.top() + h * 0.32, r.left() + w * 0.9, r.top() + h * 0.62, r.left() + w * 0.5,
               r.top() + h * 0.92);
  path.closeSubpath();
  return path;
}

QPainterPath DiamondPath(const QRectF& r) {
  const qreal w = r.width();
  const qreal h = r.height();
  QPainterPath path;
  path.moveTo(r.left() + w * 0.25, r.top() + h * 0.12);
  path.lineTo(r.left() + w * 0.75, r.top() + h * 0.12);
  path.lineTo(r.left() + w * 0.98, r.top() + h * 0.38);
  path.lineTo(r.left() + w * 0.5, r.top() + h * 0.94);
  path.lineTo(r.left() + w * 0.02, r.top() + h * 0.38);
  path.closeSubpath();
  return path;
}

QPainterPath CrownPath(const QRectF& r) {
  const qreal w = r.width();
  const qreal h = r.height();
  QPainterPath path;
  path.moveTo(r.left() + w * 0.08, r.top() + h * 0.86);
  path.lineTo(r.left() + w * 0.04, r.top() + h * 0.28);
  path.lineTo(r.left() + w * 0.3, r.top() + h * 0.52);
  path.lineTo(r.left() + w * 0.5, r.top() + h * 0.12);
  path.lineTo(r.left() + w * 0.7, r.top() + h * 0.52);
  path.lineTo(r.left() + w * 0.96, r.top() + h * 0.28);
  path.lineTo(r.left() + w * 0.92, r.top() + h * 0.86);
  path.closeSubpath();
  return path;
}

void DrawSymbol(QPainter& painter, CreditSymbol symbol, const QRectF& r) {
  QPainterPath path;
  QColor fill;
  QColor edge;
  switch (symbol) {
    case CreditSymbol::Heart:
      path = HeartPath(r);
      fill = QColor(0xF0, 0x3C, 0x3C);
      edge = QColor(0xB0, 0x18, 0x18);
      break;
    case CreditSymbol::Diamond:
      path = DiamondPath(r);
      fill = QColor(0x3C, 0x9C, 0xF0);
      edge = QColor(0x14, 0x5C, 0xB0);
      break;
    case CreditSymbol::Crown:
      path = CrownPath(r);
      fill = QColor(0x4A, 0x6E, 0xE0);
      edge = QColor(0x22, 0x38, 0x96);
      break;
    case CreditSymbol::GoldenCrown:
      path = CrownPath(r);
      fill = QColor(0xFF, 0xC2, 0x1A);
      edge = QColor(0xB8, 0x80, 0x00);
      break;
  }
  painter.setPen(QPen(edge, 1.0));
  painter.setBrush(fill);
  painter.drawPath(path);
  // A small shine keeps the symbols from looking flat.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 110));
  painter.drawEllipse(
      QRectF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.3, r.width() * 0.18, r.height() * 0.14));
  if (symbol == CreditSymbol::Crown || symbol == CreditSymbol::GoldenCrown) {
    painter.setBrush(edge);
    // Dots on the three tips of CrownPath, whose numbers are repeated here and must change with
    // it. The exact comparison works because x comes from the same literal 0.5.
    for (qreal x : {0.04, 0.5, 0.96}) {
      const qreal y = x == 0.5 ? 0.12 : 0.28;
      painter.drawEllipse(QPointF(r.left() + r.width() * x, r.top() + r.height() * y), 1.3, 1.3);
    }
  }
}

}  // namespace

QPixmap CreditLevelPicture(int index) {
  QPixmap picture(kCreditPictureWidth, kCreditPictureHeight);
  picture.fill(Qt::transparent);
  // A level out of range gives an empty picture of the usual size, and the lookups below see only
  // valid indexes.
  if (index < 0 || index >= kCreditLevelCount) return picture;
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const CreditSymbol symbol = CreditLevelSymbol(index);
  const int count = CreditLevelSymbolCount(index);
  for (int i = 0; i < count; ++i) {
    // Each rectangle is 13 by 13 pixels, from y 1.5 to 14.5, so the 1 pixel pen stays within the
    // 16 rows.
    DrawSymbol(painter, symbol, QRectF(2 + i * kSymbolStep + 0.5, 1.5, kSymbolSize - 3, kSymbolSize - 3));
  }
  return picture;
}

}  // namespace quellix
