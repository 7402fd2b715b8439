#pragma once

// The worker of a Taobao run: RunTaobaoCollection of the core with the
// program's shared fetcher and stop flag. What the run reports comes out as
// signals for the panel: the start, each added row and each converted row as
// blocking queued calls (the run changes the row in place right after, so it
// goes on only once the list holds the row), the progress queued, and the end
// (WM_TAOBAO_RUN_DONE) queued as the last of them.

#include <QString>
#include <QThread>

#include <memory>

#include "core/settings/Hosts.h"
#include "core/taobao/TaobaoRun.h"

namespace quellix {

struct FetchContext;

class TTaobaoThread : public QThread {
  Q_OBJECT

 public:
  TTaobaoThread(TaobaoRunInput input, Hosts hosts, std::shared_ptr<FetchContext> fetch);

 Q_SIGNALS:
  // Connect with Qt::BlockingQueuedConnection.
  void runStarted(int total);
  void rowAdded(int index, const quellix::AssistantRow* row);
  void rowConverted(int index, const quellix::AssistantRow* row);
  // Connect with Qt::QueuedConnection.
  void progressed(int done, int total);
  // The run is over; fileError names the CSV file that could not be written
  // and the system's reason, or is empty.
  void runDone(const QString& fileError);

 protected:
  void run() override;

 private:
  TaobaoRunInput input_;
  Hosts hosts_;
  // Shared with the main window, so that the fetcher outlives a worker that
  // is still winding down when the program closes.
  std::shared_ptr<FetchContext> fetch_;
};

}  // namespace quellix
