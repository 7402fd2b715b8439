/*
 * Builds the dialog that both format editors share and moves an entry between GBK strings and its
 * edit fields. A derived editor passes its captions to the constructor and puts its buttons into
 * the row left at the bottom. The owner fills or clears the fields before showing the dialog and
 * reads the entry back with Format() once it was accepted.
 */
#include "gui/export/FormatEditor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/fields/ItemFields.h"
#include "gui/common/ExportSupport.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"

namespace quellix {
namespace {

constexpr int kVariablesPerLine = 3;

}  // namespace

QString FormatEditor::VariableNote() {
  QString note = U("请使用下面这些变量来编辑数据格式");
  for (const FieldInfo& info : FieldCatalogue()) {
    // The break comes before each third variable: index 0 starts the line under the heading, 1 and
    // 2 follow after two spaces, and 3 starts the next line. This relies on the catalogue being in
    // index order.
    note += Index(info.index) % kVariablesPerLine == 0 ? QStringLiteral("\n") : QStringLiteral("  ");
    note += FromGbk(info.variable);
  }
  return note;
}

FormatEditor::FormatEditor(QWidget* owner, const char* objectName, const char* nameLabel, const char* groupCaption,
                           const char* missingName, const char* missingTemplate)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      missingName_(U(missingName)),
      missingTemplate_(U(missingTemplate)) {
  setObjectName(QString::fromLatin1(objectName));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(8);
  // The window follows its contents and cannot be resized by hand.
  root->setSizeConstraint(QLayout::SetFixedSize);

  auto* fields = new QGridLayout();
  fields->setHorizontalSpacing(6);
  fields->setVerticalSpacing(6);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("name"));
  desc_ = new QLineEdit(this);
  desc_->setObjectName(QStringLiteral("desc"));
  for (QLineEdit* edit : {name_, desc_}) edit->setMinimumWidth(360);
  fields->addWidget(new QLabel(U(nameLabel), this), 0, 0);
  fields->addWidget(name_, 0, 1);
  fields->addWidget(new QLabel(U("说明:"), this), 1, 0);
  fields->addWidget(desc_, 1, 1);
  root->addLayout(fields);

  auto* group = new QGroupBox(U(groupCaption), this);
  group->setObjectName(QStringLiteral("FormatGroup"));
  auto* column = new QVBoxLayout(group);
  column->setSpacing(6);
  auto* note = new QPlainTextEdit(VariableNote(), group);
  note->setObjectName(QStringLiteral("note"));
  note->setReadOnly(true);
  note->setLineWrapMode(QPlainTextEdit::NoWrap);
  note->setFocusPolicy(Qt::ClickFocus);
  note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette quiet = note->palette();
  // Painted in the window colour, so the read-only note does not look like a field to type in.
  quiet.setColor(QPalette::Base, palette().color(QPalette::Window));
  note->setPalette(quiet);
  const QFontMetrics metrics(note->font());
  // One heading line plus the variable lines, rounded up: 24 fields give 1 + (24 + 2) / 3 = 9
  // lines.
  const int noteLines = 1 + (kFieldCount + kVariablesPerLine - 1) / kVariablesPerLine;
  // The note has no scroll bars, so its height must include the frame and the document margin on
  // both sides, or the last line would be cut off.
  note->setFixedHeight(metrics.lineSpacing() * noteLines + 2 * note->frameWidth() +
                       static_cast<int>(note->document()->documentMargin() * 2) + 4);
  // Section 1 is the first line of variables; section 0 is the heading.
  note->setMinimumWidth(metrics.horizontalAdvance(note->document()->toPlainText().section(QLatin1Char('\n'), 1, 1)) +
                        40);
  column->addWidget(note);
  vformat_ = new QPlainTextEdit(group);
  vformat_->setObjectName(QStringLiteral("vformat"));
  vformat_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  vformat_->setFixedHeight(metrics.lineSpacing() * 10);
  column->addWidget(vformat_);
  root->addWidget(group);

  buttons_ = new QHBoxLayout();
  buttons_->setSpacing(8);
  // The stretch comes first, so buttons added later gather at the right edge.
  buttons_->addStretch(1);
  root->addLayout(buttons_);
}

void FormatEditor::ClearFields() {
  name_->clear();
  desc_->clear();
  vformat_->clear();
}

void FormatEditor::Fill(const ExportFormat& format) {
  name_->setText(FromGbk(format.name));
  desc_->setText(FromGbk(format.description));
  // setText leaves the cursor at the end; moving it to the start shows the beginning of a long
  // text.
  name_->setCursorPosition(0);
  desc_->setCursorPosition(0);
  vformat_->setPlainText(TemplateForEditor(format.templateText));
}

// Reads the widgets as they stand and checks nothing; AcceptClicked has made sure of a name and a
// template. The widgets keep their text after the dialog closes, so this also works from a handler
// of finished.
ExportFormat FormatEditor::Format() const {
  ExportFormat format;
  format.name = ToGbk(name_->text());
  format.description = ToGbk(desc_->text());
  format.templateText = TemplateFromEditor(vformat_->toPlainText());
  return format;
}

// The missing parts are joined in field order. For ordinary formats with both fields empty the
// message reads "麻烦请把 格式名 数据样式 填写完整". The description may stay empty, and a field holding only
// spaces counts as filled.
void FormatEditor::AcceptClicked() {
  QString missing;
  if (name_->text().isEmpty()) missing += missingName_;
  if (vformat_->toPlainText().isEmpty()) missing += missingTemplate_;
  if (!missing.isEmpty()) {
    Messages().Information(this, ApplicationCaption(), U("麻烦请把 ") + missing + U("填写完整"));
    return;
  }
  accept();
}

}  // namespace quellix
