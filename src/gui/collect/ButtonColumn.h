#pragma once

// A group box of the control centre that holds one column of buttons
// ("控制操作", "导出操作").

#include <QGroupBox>

class QPushButton;
class QVBoxLayout;

namespace quellix {

class ButtonColumn : public QGroupBox {
 protected:
  ButtonColumn(const char* title, const char* objectName, QWidget* parent);

  // A new button under the others (caption UTF-8).
  QPushButton* AddButton(const char* objectName, const char* caption);

 private:
  QVBoxLayout* column_;
};

}  // namespace quellix
