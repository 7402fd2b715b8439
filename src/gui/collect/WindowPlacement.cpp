#include "gui/collect/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quellix {

void PlaceBeside(QWidget* window, QWidget* owner) {
  const QScreen* screen = owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  QRect mainFrame = owner->frameGeometry();
  const QSize own = window->frameGeometry().size();
  const int gap = 4;
  int x = 0;
  if (mainFrame.right() + gap + own.width() <= area.right()) {
    x = mainFrame.right() + gap;
  } else if (mainFrame.left() - gap - own.width() >= area.left()) {
    x = mainFrame.left() - gap - own.width();
  } else if (mainFrame.width() + gap + own.width() <= area.width()) {
    const int left = area.left() + (area.width() - mainFrame.width() - gap - own.width()) / 2;
    owner->move(owner->pos() + QPoint(left - mainFrame.left(), 0));
    mainFrame = owner->frameGeometry();
    x = mainFrame.right() + gap;
  } else {
    x = area.right() + 1 - own.width();
  }
  const int y = qBound(area.top(), mainFrame.top(), qMax(area.top(), area.bottom() - own.height()));
  window->move(QPoint(qMax(area.left(), x), y) + (window->pos() - window->frameGeometry().topLeft()));
}

}  // namespace quellix
