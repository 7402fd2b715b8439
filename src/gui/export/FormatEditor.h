#pragma once

// What the two format editors share: the edits `name` and `desc`, a group
// with a read-only note of the 24 field variables and the template memo
// `vformat`, and the check of "确定". OrdinaryFormatEditor edits ordinary formats,
// CodeFormatEditor picture-text codes. Both are modal on top of the format
// manager and report through QDialog::finished.

#include <QDialog>
#include <QString>

#include "core/export/FormatStore.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;

namespace quellix {

class FormatEditor : public QDialog {
  Q_OBJECT

 public:
  // "请使用下面这些变量来编辑数据格式" and the 24 variables, three to a line.
  static QString VariableNote();

  // Empties the fields; fills them from an entry; the entry the fields hold (GBK).
  void ClearFields();
  void Fill(const ExportFormat& format);
  ExportFormat Format() const;

  // The check of "确定": the missing parts in the message "麻烦请把 ... 填写完整"
  // and the editor stays open; else it ends with OK.
  void AcceptClicked();

 protected:
  // nameLabel "格式名:" or "名称:"; group "数据样式" or "图文代码"; missing
  // parts "格式名 " / "数据样式 " or "名称 " / "图文代码 ".
  FormatEditor(QWidget* owner, const char* objectName, const char* nameLabel, const char* groupCaption,
               const char* missingName, const char* missingTemplate);
  // The row of buttons under the group.
  QHBoxLayout* ButtonRow() const { return buttons_; }

  QLineEdit* name_ = nullptr;
  QLineEdit* desc_ = nullptr;
  QPlainTextEdit* vformat_ = nullptr;

 private:
  QString missingName_;
  QString missingTemplate_;
  QHBoxLayout* buttons_ = nullptr;
};

}  // namespace quellix
