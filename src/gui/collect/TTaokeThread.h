#pragma once

// The worker thread of an affiliate run. Its work is RunCollection of the
// core; what the run reports comes out as the thread's signals, which the
// control centre connects to the main window: the list emptying and each
// finished row with a blocking queued connection (the worker goes on only
// once the row is in the list), the counter, tray hint, progress and end with
// queued ones, all carried out on the window thread in the order the worker
// makes them.

#include <QString>
#include <QThread>

#include <memory>

#include "core/collect/CollectionRun.h"
#include "core/fields/ItemFields.h"

namespace quellix {

struct FetchContext;

class TTaokeThread : public QThread {
  Q_OBJECT

 public:
  TTaokeThread(CollectionSetup setup, std::shared_ptr<FetchContext> fetch);

 Q_SIGNALS:
  // Connect with Qt::BlockingQueuedConnection.
  void runStarted(int progressMaximum);
  // Connect with Qt::BlockingQueuedConnection; the slot appends *row and
  // stores the number of rows now in the list in *rows.
  void rowFinished(const quellix::ItemRow* row, int* rows);
  // Connect with Qt::QueuedConnection.
  void counterChanged(int rows);
  void trayHintChanged(const QString& hint);
  void progressStepped();
  // true: WM_RUN_FINISHED (rows in the list); false: WM_RUN_NO_DATA.
  void runEnded(bool withData);

 protected:
  void run() override;

 private:
  CollectionSetup setup_;
  // Shared with the main window, so that the fetcher outlives a worker that
  // is still winding down when the program closes.
  std::shared_ptr<FetchContext> fetch_;
};

}  // namespace quellix
