/*
 * Hooks each line edit of a widget tree so that user edits are rewritten without characters that
 * would break the line.
 */
#include "gui/common/SingleLineEdits.h"

#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace quellix {
namespace {

bool IsLineBreakOrNul(QChar c) {
  return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(u'\0');
}

void DropLineBreaks(QLineEdit* edit, const QString& text) {
  if (!std::any_of(text.cbegin(), text.cend(), IsLineBreakOrNul)) return;
  const int cursor = edit->cursorPosition();
  QString kept;
  kept.reserve(text.size());
  int keptBeforeCursor = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (IsLineBreakOrNul(text[i])) continue;
    kept += text[i];
    // Counts the kept characters left of the cursor, since setText moves it: "ab", LF, "cd" with
    // the cursor at 5 becomes "abcd" with the cursor at 4.
    if (i < cursor) ++keptBeforeCursor;
  }
  // setText emits textChanged but not textEdited, so this does not call the handler again.
  edit->setText(kept);
  edit->setCursorPosition(keptBeforeCursor);
}

void Guard(QLineEdit* edit) {
  static const char* const kGuarded = "quellixSingleLine";
  // The mark on the widget keeps a second pass over the same tree from connecting the handler
  // twice.
  if (edit->property(kGuarded).toBool()) return;
  edit->setProperty(kGuarded, true);
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) { DropLineBreaks(edit, text); });
}

}  // namespace

void DropLineBreaksOnPaste(QWidget* root) {
  if (auto* edit = qobject_cast<QLineEdit*>(root)) Guard(edit);
  const QList<QLineEdit*> edits = root->findChildren<QLineEdit*>();
  for (QLineEdit* edit : edits) Guard(edit);
}

}  // namespace quellix
