/*
 * Extends the common FormatEditor dialog with a preview of the code being edited. SetPreview
 * supplies the window and the function that fills a template; Preview passes the current template
 * text through that function and shows the result. Opening the editor brings up a hidden preview,
 * and closing it hides the preview again.
 */
#include "gui/export/TFormatEdit2.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "gui/export/TViewHTML.h"

namespace quellix {

TFormatEdit2::TFormatEdit2(QWidget* owner)
    : FormatEditor(owner, "TFormatEdit2", "名称:", "图文代码", "名称 ", "图文代码 ") {
  auto* button1 = new QPushButton(QString::fromUtf8("预览效果"), this);
  button1->setObjectName(QStringLiteral("Button1"));
  button1->setToolTip(QString::fromUtf8("想要看看效果吗？"));
  button1->setAutoDefault(false);
  auto* button2 = new QPushButton(QString::fromUtf8("确定"), this);
  button2->setObjectName(QStringLiteral("Button2"));
  button2->setDefault(true);
  auto* button3 = new QPushButton(QString::fromUtf8("取消"), this);
  button3->setObjectName(QStringLiteral("Button3"));
  button3->setAutoDefault(false);
  connect(button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(button2, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(button3, &QPushButton::clicked, this, &QDialog::reject);
  ButtonRow()->insertWidget(0, button1);
  ButtonRow()->addWidget(button2);
  ButtonRow()->addWidget(button3);
}

void TFormatEdit2::SetPreview(TViewHTML* preview, CodeFiller fill) {
  preview_ = preview;
  fill_ = std::move(fill);
}

void TFormatEdit2::Preview() {
  if (preview_ == nullptr || !fill_) return;
  preview_->ShowHtml(TViewHTML::PreviewCaption(), fill_(Format().templateText));
}

void TFormatEdit2::Button1Click() {
  Preview();
}

void TFormatEdit2::showEvent(QShowEvent* event) {
  FormatEditor::showEvent(event);
  // The owner fills the fields before showing the editor, so the first preview already has the
  // entry's text. A preview that is already open keeps what it shows.
  if (preview_ != nullptr && preview_->isHidden()) Preview();
}

void TFormatEdit2::done(int result) {
  // accept and reject both end in done, so confirming and cancelling pass here alike.
  if (preview_ != nullptr && preview_->isVisible()) preview_->hide();
  FormatEditor::done(result);
}

}  // namespace quellix
