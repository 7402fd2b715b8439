#include "gui/collect/ButtonColumn.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/GbkText.h"

namespace quellix {

ButtonColumn::ButtonColumn(const char* title, const char* objectName, QWidget* parent)
    : QGroupBox(U(title), parent), column_(new QVBoxLayout(this)) {
  setObjectName(QString::fromLatin1(objectName));
  column_->setSpacing(5);
}

QPushButton* ButtonColumn::AddButton(const char* objectName, const char* caption) {
  auto* button = new QPushButton(U(caption), this);
  button->setObjectName(QString::fromLatin1(objectName));
  column_->addWidget(button);
  return button;
}

}  // namespace quellix
