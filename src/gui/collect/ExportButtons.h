#pragma once

// The control centre's group "导出操作": "导出为普通文件", "导出为图文代码",
// "导出为单页HTML", "生成海报", "复制分享文案" and "添加新的格式". It tells
// which was clicked.

#include "gui/collect/ButtonColumn.h"

class QPushButton;

namespace quellix {

class ExportButtons : public ButtonColumn {
  Q_OBJECT

 public:
  explicit ExportButtons(QWidget* parent);

  // The buttons that export rows, and "添加新的格式".
  void EnableButtons(bool exports, bool formatManager);

 Q_SIGNALS:
  void ordinaryExportWanted();
  void pictureTextExportWanted();
  void pageExportWanted();
  void shareCopyWanted();
  void posterWanted();
  void formatManagerWanted();

 private:
  QPushButton* save_ = nullptr;
  QPushButton* savePicHtml_ = nullptr;
  QPushButton* saveHtml_ = nullptr;
  QPushButton* copyShare_ = nullptr;
  QPushButton* savePoster_ = nullptr;
  QPushButton* addFormat_ = nullptr;
};

}  // namespace quellix
