#pragma once

#include <QMainWindow>

class QTreeWidget;

namespace quellix {

// The main window: the result list in the first tab.
class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

 private:
  QTreeWidget* listshow_ = nullptr;
};

}  // namespace quellix
