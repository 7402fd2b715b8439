#include "gui/app/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quellix {
namespace {

// The icon is drawn from the same shapes as data/icons/quellix.svg, in its
// 256 x 256 coordinates: an orange rounded square, a white shopping bag with
// its handle, and on the bag the orange chain link that stands for the
// promotion link carrying the user's PID. Keep the two in step.
constexpr qreal kDesignSize = 256.0;

qreal Degrees(qreal radians) {
  return radians * 180.0 / std::numbers::pi;
}

// Appends an SVG elliptical-arc segment with equal radii, no rotation and the
// small arc ("a r r 0 0 sweep dx dy") from the path's current point to `to`.
void ArcTo(QPainterPath& path, QPointF to, qreal radius, bool sweep) {
  const QPointF from = path.currentPosition();
  const QPointF half = (from - to) / 2.0;  // x1', y1' of the SVG arc notes
  const qreal halfSquared = half.x() * half.x() + half.y() * half.y();
  if (halfSquared == 0.0) return;
  // A radius too small for the chord grows until the arc is a half circle.
  const qreal r = std::max(radius, std::sqrt(halfSquared));
  const qreal root = std::sqrt(std::max(0.0, (r * r - halfSquared) / halfSquared));
  const qreal sign = sweep ? 1.0 : -1.0;  // the sign the SVG notes give for large-arc flag 0
  const QPointF centreOffset(sign * root * half.y(), -sign * root * half.x());
  const QPointF centre = centreOffset + (from + to) / 2.0;
  const qreal start = std::atan2(from.y() - centre.y(), from.x() - centre.x());
  qreal span = std::atan2(to.y() - centre.y(), to.x() - centre.x()) - start;
  if (sweep && span < 0) span += 2 * std::numbers::pi;
  if (!sweep && span > 0) span -= 2 * std::numbers::pi;
  // SVG angles grow clockwise on the screen, Qt's counter-clockwise.
  path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -Degrees(start), -Degrees(span));
}

QPainterPath BagPath() {
  // M70 96 h116 l-10 104 a14 14 0 0 1 -14 12 h-68 a14 14 0 0 1 -14 -12 z
  QPainterPath bag;
  bag.moveTo(70, 96);
  bag.lineTo(186, 96);
  bag.lineTo(176, 200);
  ArcTo(bag, QPointF(162, 212), 14, true);
  bag.lineTo(94, 212);
  ArcTo(bag, QPointF(80, 200), 14, true);
  bag.closeSubpath();
  return bag;
}

QPainterPath HandlePath() {
  // M98 100 v-18 a30 30 0 0 1 60 0 v18
  QPainterPath handle;
  handle.moveTo(98, 100);
  handle.lineTo(98, 82);
  ArcTo(handle, QPointF(158, 82), 30, true);
  handle.lineTo(158, 100);
  return handle;
}

QPainterPath LinkPath() {
  QPainterPath link;
  // M118 168 l-10 10 a15 15 0 0 1 -21 -21 l14 -14 a15 15 0 0 1 21 0
  link.moveTo(118, 168);
  link.lineTo(108, 178);
  ArcTo(link, QPointF(87, 157), 15, true);
  link.lineTo(101, 143);
  ArcTo(link, QPointF(122, 143), 15, true);
  // M138 140 l10 -10 a15 15 0 0 1 21 21 l-14 14 a15 15 0 0 1 -21 0
  link.moveTo(138, 140);
  link.lineTo(148, 130);
  ArcTo(link, QPointF(169, 151), 15, true);
  link.lineTo(155, 165);
  ArcTo(link, QPointF(134, 165), 15, true);
  // M116 160 l24 -24
  link.moveTo(116, 160);
  link.lineTo(140, 136);
  return link;
}

QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / kDesignSize, size / kDesignSize);

  const QColor orange(0xF2, 0x4A, 0x00);
  QLinearGradient fill(0, 8, 0, 248);
  fill.setColorAt(0, QColor(0xFF, 0x7A, 0x2F));
  fill.setColorAt(1, orange);
  QPainterPath square;
  square.addRoundedRect(QRectF(8, 8, 240, 240), 52, 52);
  painter.fillPath(square, fill);

  painter.fillPath(BagPath(), Qt::white);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(HandlePath());
  painter.setPen(QPen(orange, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(LinkPath());
  return pixmap;
}

}  // namespace

QIcon AppIcon() {
  static const QIcon icon = [] {
    QIcon result;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) result.addPixmap(DrawIcon(size));
    return result;
  }();
  return icon;
}

}  // namespace quellix
