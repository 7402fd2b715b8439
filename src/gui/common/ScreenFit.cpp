/*
 * Compares a window frame with the usable areas of the screens and moves it when too little of it
 * would be visible.
 */
#include "gui/common/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace quellix {

bool ShowsOnOneOf(const QRect& frame, const std::vector<QRect>& areas) {
  return std::any_of(areas.begin(), areas.end(), [&frame](const QRect& area) {
    const QRect shown = area.intersected(frame);
    // At least 80 by 40 pixels must lie inside one single area: a frame starting at x 1850 on a
    // 1920 wide area shows 70 columns, too few.
    return shown.width() >= 80 && shown.height() >= 40;
  });
}

QRect FitOnScreens(const QRect& frame, const std::vector<QRect>& areas) {
  if (areas.empty() || ShowsOnOneOf(frame, areas)) return frame;
  const QRect& primary = areas.front();
  // Each side is cut separately: 3000x500 on 1920x1040 gives 1920x500.
  const QSize size = frame.size().boundedTo(primary.size()).expandedTo(QSize(1, 1));
  QRect fitted(QPoint(0, 0), size);
  fitted.moveCenter(primary.center());
  return fitted;
}

std::vector<QRect> ScreenAreas() {
  std::vector<QRect> areas;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary != nullptr) areas.push_back(primary->availableGeometry());
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) areas.push_back(screen->availableGeometry());
  }
  return areas;
}

}  // namespace quellix
