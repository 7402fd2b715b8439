#pragma once

// The worker of an ordinary-file export: ExportOrdinaryFiles of the core over
// a copy of the rows. It touches no window: the start, each written row and
// the end come out as signals, which the progress window receives queued, in
// the order they were sent; the end is the last of them.

#include <QString>
#include <QThread>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/export/DataExport.h"
#include "core/export/FormatStore.h"
#include "core/fields/ItemFields.h"

namespace quellix {

struct OrdinaryExportJob {
  std::vector<ItemRow> rows;          // every row of the list, in display order
  std::vector<ColumnHeader> columns;  // the list columns (which optional fields are on)
  std::vector<ExportFormat> formats;  // the ordinary-format list
  std::size_t position = 0;           // the chosen type's position in the list
  std::string chosenName;             // as the dialog gave it (file-system encoding)
  int fileCount = 1;
  // Set for a format for other programs (ExportDataFiles); position is then unused.
  std::optional<DataFormat> data;
};

class OrdinaryExportWorker : public QThread {
  Q_OBJECT

 public:
  explicit OrdinaryExportWorker(OrdinaryExportJob job);

 Q_SIGNALS:
  void exportStarted(int total);
  void rowWritten();
  // ShowExportFinished: failure is empty when every file was written, else
  // the file that could not be written and the system's reason; notice names
  // the cells of a format for other programs that held no number.
  void exportFinished(const QString& failure, const QString& notice);

 protected:
  void run() override;

 private:
  OrdinaryExportJob job_;
};

}  // namespace quellix
