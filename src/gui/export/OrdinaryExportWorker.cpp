#include "gui/export/OrdinaryExportWorker.h"

#include "core/export/OrdinaryExport.h"
#include "gui/common/ExportSupport.h"

namespace quellix {

OrdinaryExportWorker::OrdinaryExportWorker(OrdinaryExportJob job) : job_(std::move(job)) {
  setObjectName(QStringLiteral("TSaveThread"));
}

void OrdinaryExportWorker::run() {
  QString failure;
  try {
    const ExportOutcome outcome =
        ExportOrdinaryFiles(job_.rows, job_.columns, job_.formats, job_.position, job_.chosenName, job_.fileCount,
                            [this](std::size_t done, std::size_t total) {
                              if (done == 0) {
                                Q_EMIT exportStarted(static_cast<int>(total));
                              } else {
                                Q_EMIT rowWritten();
                              }
                            });
    if (outcome.status == ExportStatus::FileError) failure = FromNativePath(outcome.fileError);
  } catch (const std::exception& error) {
    failure = QString::fromLocal8Bit(error.what());
  }
  // Also after a failure: the progress window always gets its end.
  Q_EMIT exportFinished(failure);
}

}  // namespace quellix
