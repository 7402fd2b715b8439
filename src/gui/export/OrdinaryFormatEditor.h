#pragma once

// The editor of an ordinary export format: 格式名, 说明 and 数据样式, with the
// buttons "确定" (Button1) and "取消" (Button2). In read-only mode (the
// built-in XML, CSV and JSON formats) nothing can be changed and "确定" is
// disabled.

#include "gui/export/FormatEditor.h"

class QPushButton;

namespace quellix {

class OrdinaryFormatEditor : public FormatEditor {
  Q_OBJECT

 public:
  explicit OrdinaryFormatEditor(QWidget* owner);

  void SetReadOnlyMode(bool readOnly);
  bool ReadOnlyMode() const { return readOnly_; }

 private:
  QPushButton* ok_ = nullptr;
  bool readOnly_ = false;
};

}  // namespace quellix
