#include "gui/collect/ExportButtons.h"

#include <QPushButton>

#include "gui/common/GbkText.h"

namespace quellix {

ExportButtons::ExportButtons(QWidget* parent) : ButtonColumn("导出操作", "ExportGroup", parent) {
  auto add = [this](const char* name, const char* caption, void (ExportButtons::*wanted)()) {
    QPushButton* button = AddButton(name, caption);
    connect(button, &QPushButton::clicked, this, wanted);
    return button;
  };
  save_ = add("save", "导出为普通文件", &ExportButtons::ordinaryExportWanted);
  savePicHtml_ = add("SavePicHTML", "导出为图文代码", &ExportButtons::pictureTextExportWanted);
  saveHtml_ = add("SaveHTML", "导出为单页HTML", &ExportButtons::pageExportWanted);
  savePoster_ = add("SavePoster", "生成海报", &ExportButtons::posterWanted);
  savePoster_->setToolTip(U("为勾选的商品生成带二维码的海报图片"));
  copyShare_ = add("m_copyShare", "复制分享文案", &ExportButtons::shareCopyWanted);
  copyShare_->setToolTip(U("把勾选商品的分享文案复制到剪贴板；格式在“添加新的格式”的“分享文案”页选择"));
  addFormat_ = add("addformat", "添加新的格式", &ExportButtons::formatManagerWanted);
  addFormat_->setToolTip(U("设置文件导出数、新增数据格式或者图文代码"));
}

void ExportButtons::EnableButtons(bool exports, bool formatManager) {
  for (QPushButton* button : {save_, savePicHtml_, saveHtml_, savePoster_, copyShare_}) button->setEnabled(exports);
  addFormat_->setEnabled(formatManager);
}

}  // namespace quellix
