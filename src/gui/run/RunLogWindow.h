#pragma once

// The log of the last run in a window of its own: the summary, then one line
// per entry in item order (item, page or step, address, reason, what was used
// instead),
// which the user can copy or save as a text file. Non-modal; reached from a
// run's end message and from the main window until the next run.

#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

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

  // Shows the window with this log. The first time, it opens at the place
  // given to SetPlace, fitted onto the screens (OpenPlace).
  void ShowLog(const RunLog& log);

  // The place (frame position and size) the window had at an earlier start.
  void SetPlace(const QRect& place) { savedPlace_ = place; }
  // Where the window is (position and size), once it has been shown; else
  // the place given to SetPlace. Empty when neither.
  QRect Place() const;
  // Where the window opens the first time: the saved place when it is a
  // place at all (at least kMinimumWidth by kMinimumHeight), else `current`;
  // then fitted onto the areas (FitOnScreens): a place on no screen opens on
  // the primary one, sized to fit.
  static QRect OpenPlace(const QRect& saved, const QRect& current, const std::vector<QRect>& areas);
  static constexpr int kMinimumWidth = 200;
  static constexpr int kMinimumHeight = 120;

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
  QRect savedPlace_;
  bool shown_ = false;
  QLabel* summary_ = nullptr;
  QTableWidget* list_ = nullptr;
};

}  // namespace quellix
