#pragma once

// The progress window of an ordinary-file export: a small tool window
// without a close box, a bold counter m_msg ("done/total") and a progress
// bar m_prog. Run() shows it modally and starts OrdinaryExportWorker; the window
// follows the thread's signals and, at ShowExportFinished, tells the outcome
// ("o~_~o 导出完毕！！！", or the file that could not be written and why) and
// closes. Nothing waits in a loop of its own: the modality keeps the other
// windows from being used meanwhile.

#include <QDialog>
#include <QPointer>

#include "gui/export/OrdinaryExportWorker.h"

class QLabel;
class QProgressBar;

namespace quellix {

class ExportProgressDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ExportProgressDialog(QWidget* owner);
  ~ExportProgressDialog() override;
  Q_DISABLE_COPY_MOVE(ExportProgressDialog)

  // Shows the window modally, centred on its owner, then starts the export.
  void Run(OrdinaryExportJob job);
  // An export is going on.
  bool Busy() const { return thread_ != nullptr; }

  // start(total), step() and the completion message.
  void Start(int total);
  void Step();
  void ShowExportFinished(const QString& failure, const QString& notice = QString());

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* counter_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPointer<OrdinaryExportWorker> thread_;
  // The name chosen for the running export (its folder is offered at the end).
  QString writtenFile_;
  int total_ = 0;
  int done_ = 0;
};

}  // namespace quellix
