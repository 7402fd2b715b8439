/*
 * Adds the confirm and cancel buttons to the common FormatEditor dialog and lets its owner switch
 * the three fields to read-only.
 */
#include "gui/export/TFormatEdit1.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quellix {

TFormatEdit1::TFormatEdit1(QWidget* owner)
    : FormatEditor(owner, "TFormatEdit1", "格式名:", "数据样式", "格式名 ", "数据样式 ") {
  button1_ = new QPushButton(QString::fromUtf8("确定"), this);
  button1_->setObjectName(QStringLiteral("Button1"));
  button1_->setDefault(true);
  auto* button2 = new QPushButton(QString::fromUtf8("取消"), this);
  button2->setObjectName(QStringLiteral("Button2"));
  connect(button1_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(button2, &QPushButton::clicked, this, &QDialog::reject);
  ButtonRow()->addWidget(button1_);
  ButtonRow()->addWidget(button2);
}

// The text can still be selected and copied, but with button1_ disabled it cannot be confirmed.
// The owner has to switch the mode back before the next real edit.
void TFormatEdit1::SetReadOnlyMode(bool readOnly) {
  readOnly_ = readOnly;
  name_->setReadOnly(readOnly);
  desc_->setReadOnly(readOnly);
  vformat_->setReadOnly(readOnly);
  button1_->setEnabled(!readOnly);
}

}  // namespace quellix
