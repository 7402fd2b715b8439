#pragma once

// The editor of a picture-text code: 名称, 说明 and 图文代码, with the buttons
// "预览效果" (Button1), "确定" (Button2) and "取消" (Button3). When it opens
// and the preview window is hidden, it previews the template it holds (an
// empty page for a new code); "预览效果" previews the template as it stands,
// without keeping it; closing the editor hides the preview.

#include <functional>

#include "gui/export/FormatEditor.h"

namespace quellix {

class SnippetPreview;

class CodeFormatEditor : public FormatEditor {
  Q_OBJECT

 public:
  explicit CodeFormatEditor(QWidget* owner);

  // The preview window and what fills a template for it.
  using CodeFiller = std::function<QString(std::string_view gbkTemplate)>;
  void SetPreview(SnippetPreview* preview, CodeFiller fill);

  void PreviewClicked();

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Preview();

  SnippetPreview* preview_ = nullptr;
  CodeFiller fill_;
};

}  // namespace quellix
