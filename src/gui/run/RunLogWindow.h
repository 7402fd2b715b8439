#pragma once

// The log of the last run in a window of its own: the summary, then one line
// per entry in item order (item, page or step, address, reason, what was used
// instead),
// which the user can copy or save as a text file. Non-modal; reached from a
// run's end message and from the main window until the next run.

#include <QString>
#include <QWidget>

#include "core/collect/RunLog.h"

class QLabel;
class QTableWidget;

namespace quellix {

// A run's end message: the text alone when nothing failed, otherwise the
// text with the log's summary and a "查看日志" button. True when the user
// asked for the log.
bool TellRunEnd(QWidget* owner, const QString& text, const RunLog& log);

class RunLogWindow : public QWidget {
  Q_OBJECT

 public:
  explicit RunLogWindow(QWidget* owner);

  // Shows the window with this log.
  void ShowLog(const RunLog& log);

  // The log as text: the summary, then one line per entry.
  static QString LogText(const RunLog& log);
  QString Text() const { return LogText(log_); }
  QTableWidget* Entries() const { return list_; }

  // The buttons: the text to the clipboard; the text into a file chosen in a
  // save dialog (UTF-8, written safely; a failure is told).
  void CopyText();
  void SaveText();

 private:
  RunLog log_;
  QLabel* summary_ = nullptr;
  QTableWidget* list_ = nullptr;
};

}  // namespace quellix
