/*
 * Adds the OK and cancel buttons and a read-only mode to the shared format editor. FormatManager
 * sets the mode before showing the dialog and reads it again when the dialog finishes, ignoring
 * the result if it was read-only.
 */
#include "gui/export/OrdinaryFormatEditor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quellix {

OrdinaryFormatEditor::OrdinaryFormatEditor(QWidget* owner)
    : FormatEditor(owner, "TFormatEdit1", "格式名:", "数据样式", "格式名 ", "数据样式 ") {
  ok_ = new QPushButton(QString::fromUtf8("确定"), this);
  ok_->setObjectName(QStringLiteral("Button1"));
  ok_->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  cancel->setObjectName(QStringLiteral("Button2"));
  connect(ok_, &QPushButton::clicked, this, [this] { AcceptClicked(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  ButtonRow()->addWidget(ok_);
  ButtonRow()->addWidget(cancel);
}

void OrdinaryFormatEditor::SetReadOnlyMode(bool readOnly) {
  readOnly_ = readOnly;
  name_->setReadOnly(readOnly);
  desc_->setReadOnly(readOnly);
  vformat_->setReadOnly(readOnly);
  // With OK disabled, a read-only dialog can be left by cancelling or closing.
  ok_->setEnabled(!readOnly);
}

}  // namespace quellix
