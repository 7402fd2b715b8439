#include "gui/export/Tsaveprogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include "core/export/OrdinaryExport.h"
#include "gui/app/GbkText.h"
#include "gui/app/MessageSeam.h"

namespace quellix {

Tsaveprogs::Tsaveprogs(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Tsaveprogs"));
  setWindowTitle(QString::fromUtf8("正在导出文件……"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(8);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  m_msg_ = new QLabel(QStringLiteral("0/0"), this);
  m_msg_->setObjectName(QStringLiteral("m_msg"));
  QFont bold = m_msg_->font();
  bold.setBold(true);
  m_msg_->setFont(bold);
  m_msg_->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("00000/00000")));
  layout->addWidget(m_msg_);
  m_prog_ = new QProgressBar(this);
  m_prog_->setObjectName(QStringLiteral("m_prog"));
  m_prog_->setTextVisible(false);
  m_prog_->setRange(0, 1);
  m_prog_->setValue(0);
  m_prog_->setFixedWidth(220);
  layout->addWidget(m_prog_);
}

Tsaveprogs::~Tsaveprogs() {
  // Writing files does not take long; the window never goes before its export.
  if (thread_) {
    thread_->disconnect(this);
    thread_->wait();
  }
}

void Tsaveprogs::Run(OrdinaryExportJob job) {
  if (Busy()) return;
  Start(0);
  adjustSize();
  if (QWidget* owner = parentWidget()) {
    const QRect frame = owner->frameGeometry();
    move(frame.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
  // The window is shown before the export can report its end.
  show();
  raise();

  auto* thread = new TSaveThread(std::move(job));
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  connect(thread, &TSaveThread::exportStarted, this, &Tsaveprogs::Start, Qt::QueuedConnection);
  connect(thread, &TSaveThread::rowWritten, this, &Tsaveprogs::Step, Qt::QueuedConnection);
  connect(thread, &TSaveThread::exportFinished, this, &Tsaveprogs::WM_EXPORT_FINISHED, Qt::QueuedConnection);
  thread_ = thread;
  thread->start();
}

void Tsaveprogs::Start(int total) {
  total_ = qMax(total, 0);
  done_ = 0;
  // A bar without range would show the busy animation: an empty export keeps a range of 1.
  m_prog_->setRange(0, qMax(total_, 1));
  m_prog_->setValue(0);
  m_msg_->setText(QStringLiteral("0/%1").arg(total_));
}

void Tsaveprogs::Step() {
  ++done_;
  m_prog_->setValue(done_);
  m_msg_->setText(QStringLiteral("%1/%2").arg(done_).arg(total_));
}

void Tsaveprogs::WM_EXPORT_FINISHED(const QString& failure) {
  if (failure.isEmpty()) {
    Messages().Information(this, ApplicationCaption(), FromGbk(OrdinaryDoneMessage()));
  } else {
    // The file that could not be written and the system's reason.
    Messages().Information(this, ApplicationCaption(), failure);
  }
  thread_ = nullptr;
  hide();
}

void Tsaveprogs::reject() {
  // No way out but the end of the export.
}

void Tsaveprogs::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace quellix
