/*
 * Runs one export job on a thread of its own and turns the core's progress calls into signals.
 * Whether job_.data is set decides which core function does the work.
 */
#include "gui/export/OrdinaryExportWorker.h"

#include "core/export/OrdinaryExport.h"
#include "gui/common/ExportSupport.h"
#include "gui/common/GbkText.h"

namespace quellix {

OrdinaryExportWorker::OrdinaryExportWorker(OrdinaryExportJob job) : job_(std::move(job)) {
  setObjectName(QStringLiteral("TSaveThread"));
}

void OrdinaryExportWorker::run() {
  QString failure;
  QString notice;
  try {
    const RowProgress progress = [this](std::size_t done, std::size_t total) {
      // Zero rows done marks the start: progress of 0, 1, 2 out of 2 gives exportStarted(2) and
      // then rowWritten twice.
      if (done == 0) {
        Q_EMIT exportStarted(static_cast<int>(total));
      } else {
        Q_EMIT rowWritten();
      }
    };
    const ExportOutcome outcome =
        job_.data ? ExportDataFiles(job_.rows, job_.columns, *job_.data, job_.chosenName, job_.fileCount, progress)
                  : ExportOrdinaryFiles(job_.rows, job_.columns, job_.formats, job_.position, job_.chosenName,
                                        job_.fileCount, progress);
    if (outcome.status == ExportStatus::FileError) failure = FromNativePath(outcome.fileError);
    notice = FromGbk(outcome.notice);
  } catch (const std::exception& error) {
    // An exception must not leave run(), as that would end the program; its text becomes the
    // failure instead.
    failure = QString::fromLocal8Bit(error.what());
  }
  // Also after a failure: the progress window always gets its end.
  Q_EMIT exportFinished(failure, notice);
}

}  // namespace quellix
