/*
 * Shows how far an ordinary-file export has come and reports its end. Run() resets the display,
 * shows the window and starts a worker thread whose queued signals drive Start, Step and
 * ShowExportFinished on the window thread. The worker pointer doubles as the busy flag, which
 * keeps a second export from starting and the window from being closed.
 */
#include "gui/export/ExportProgressDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include "core/export/OrdinaryExport.h"
#include "gui/common/ExportSupport.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"

namespace quellix {

ExportProgressDialog::ExportProgressDialog(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Tsaveprogs"));
  setWindowTitle(QString::fromUtf8("正在导出文件……"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(8);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  counter_ = new QLabel(QStringLiteral("0/0"), this);
  counter_->setObjectName(QStringLiteral("m_msg"));
  QFont bold = counter_->font();
  bold.setBold(true);
  counter_->setFont(bold);
  // Room for five digits on each side, so the label, and with it the fixed-size window, keeps its
  // width as the numbers grow.
  counter_->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("00000/00000")));
  layout->addWidget(counter_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("m_prog"));
  progress_->setTextVisible(false);
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setFixedWidth(220);
  layout->addWidget(progress_);
}

ExportProgressDialog::~ExportProgressDialog() {
  // Writing files does not take long; the window never goes before its export.
  if (thread_) {
    // Cut first, so that no signal reaches a half-destroyed window; then the wait blocks until the
    // worker has ended.
    thread_->disconnect(this);
    thread_->wait();
  }
}

void ExportProgressDialog::Run(OrdinaryExportJob job) {
  if (Busy()) return;
  // Read before the job is moved into the worker below, which may leave it empty.
  writtenFile_ = FromNativePath(job.chosenName);
  Start(0);
  // The size has to be settled before the centre is computed from it.
  adjustSize();
  if (QWidget* owner = parentWidget()) {
    const QRect frame = owner->frameGeometry();
    move(frame.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
  // The window is shown before the export can report its end.
  show();
  raise();

  auto* thread = new OrdinaryExportWorker(std::move(job));
  // The worker is deleted through the event loop once its thread has finished, so nothing here
  // deletes it.
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  // Queued delivery runs the slots in the window thread, where widgets may be touched, and keeps
  // the order of the signals.
  connect(thread, &OrdinaryExportWorker::exportStarted, this, &ExportProgressDialog::Start, Qt::QueuedConnection);
  connect(thread, &OrdinaryExportWorker::rowWritten, this, &ExportProgressDialog::Step, Qt::QueuedConnection);
  connect(thread, &OrdinaryExportWorker::exportFinished, this, &ExportProgressDialog::ShowExportFinished,
          Qt::QueuedConnection);
  thread_ = thread;
  thread->start();
}

// Run() calls this with 0 for a clean display, and the worker's signal calls it again with the
// real total. A total of 0 reads "0/0" over a bar from 0 to 1; a total of 3 reads "0/3" over 0 to
// 3.
void ExportProgressDialog::Start(int total) {
  total_ = qMax(total, 0);
  done_ = 0;
  // A bar without range would show the busy animation: an empty export keeps a range of 1.
  progress_->setRange(0, qMax(total_, 1));
  progress_->setValue(0);
  counter_->setText(QStringLiteral("0/%1").arg(total_));
}

void ExportProgressDialog::Step() {
  ++done_;
  progress_->setValue(done_);
  counter_->setText(QStringLiteral("%1/%2").arg(done_).arg(total_));
}

void ExportProgressDialog::ShowExportFinished(const QString& failure, const QString& notice) {
  // A notice comes in addition to the outcome, so two messages may follow each other.
  if (!notice.isEmpty()) Messages().Information(this, ApplicationCaption(), notice);
  if (failure.isEmpty()) {
    TellExportDone(this, FromGbk(OrdinaryDoneMessage()), writtenFile_);
  } else {
    // The file that could not be written and the system's reason.
    Messages().Information(this, ApplicationCaption(), failure);
  }
  // The worker deletes itself after finishing, so the pointer may already be null; clearing it
  // ends Busy() in either case.
  thread_ = nullptr;
  hide();
}

void ExportProgressDialog::reject() {
  // No way out but the end of the export.
}

void ExportProgressDialog::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace quellix
