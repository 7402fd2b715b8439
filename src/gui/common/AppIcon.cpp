#include "gui/common/AppIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace quellix {

QIcon AppIcon() {
  static const QIcon icon = [] {
    QIcon rendered;
    QSvgRenderer svg(QStringLiteral(":/quellix/icons/quellix.svg"));
    if (!svg.isValid()) return rendered;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
      QPixmap pixmap(size, size);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      svg.render(&painter);
      painter.end();
      rendered.addPixmap(pixmap);
    }
    return rendered;
  }();
  return icon;
}

}  // namespace quellix
