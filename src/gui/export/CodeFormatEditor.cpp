/*
 * Adds a preview, an accept and a cancel button to the shared format editor and feeds the template
 * being edited to a separate preview window. SetPreview supplies that window and the function that
 * fills the template; Preview() joins the two, on the button and on opening. Closing goes through
 * done(), which hides the window again.
 */
#include "gui/export/CodeFormatEditor.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "gui/export/SnippetPreview.h"

namespace quellix {

CodeFormatEditor::CodeFormatEditor(QWidget* owner)
    : FormatEditor(owner, "TFormatEdit2", "名称:", "图文代码", "名称 ", "图文代码 ") {
  auto* preview = new QPushButton(QString::fromUtf8("预览效果"), this);
  preview->setObjectName(QStringLiteral("Button1"));
  preview->setToolTip(QString::fromUtf8("想要看看效果吗？"));
  preview->setAutoDefault(false);
  auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
  ok->setObjectName(QStringLiteral("Button2"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  cancel->setObjectName(QStringLiteral("Button3"));
  cancel->setAutoDefault(false);
  connect(preview, &QPushButton::clicked, this, [this] { PreviewClicked(); });
  connect(ok, &QPushButton::clicked, this, [this] { AcceptClicked(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  ButtonRow()->insertWidget(0, preview);
  ButtonRow()->addWidget(ok);
  ButtonRow()->addWidget(cancel);
}

void CodeFormatEditor::SetPreview(SnippetPreview* preview, CodeFiller fill) {
  preview_ = preview;
  fill_ = std::move(fill);
}

void CodeFormatEditor::Preview() {
  // Without a window or a filler the preview is silently skipped; calling an empty std::function
  // would throw.
  if (preview_ == nullptr || !fill_) return;
  preview_->ShowHtml(SnippetPreview::PreviewCaption(), fill_(Format().templateText));
}

void CodeFormatEditor::PreviewClicked() {
  Preview();
}

void CodeFormatEditor::showEvent(QShowEvent* event) {
  FormatEditor::showEvent(event);
  // A preview window already on screen keeps its page.
  if (preview_ != nullptr && preview_->isHidden()) Preview();
}

// QDialog's accept() and reject() both come through done(), so hiding the preview here covers
// either.
void CodeFormatEditor::done(int result) {
  if (preview_ != nullptr && preview_->isVisible()) preview_->hide();
  FormatEditor::done(result);
}

}  // namespace quellix
