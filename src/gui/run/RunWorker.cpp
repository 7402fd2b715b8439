#include "gui/run/RunWorker.h"

#include <QMetaObject>

namespace quellix {

RunWorker::RunWorker(std::function<void()> work) : work_(std::move(work)) {
  setObjectName(QStringLiteral("RunWorker"));
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void RunWorker::run() {
  try {
    work_();
  } catch (...) {
    // The engines end quietly on their own; nothing may leave the thread.
  }
}

std::shared_ptr<WindowThreadCalls> WindowThreadCalls::Create(QObject* receiver) {
  return std::shared_ptr<WindowThreadCalls>(new WindowThreadCalls(receiver));
}

bool WindowThreadCalls::Cancelled() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return cancelled_;
}

std::uint64_t WindowThreadCalls::QueueLocked(std::function<void()> call, bool reportDone) {
  const std::uint64_t serial = ++queued_;
  // Posted while the lock is held: once Cancel() has returned nothing more
  // is posted, and what is queued goes with the receiver.
  QMetaObject::invokeMethod(
      receiver_,
      [self = shared_from_this(), serial, reportDone, work = std::move(call)] {
        if (self->Cancelled()) return;
        work();
        if (!reportDone) return;
        {
          const std::lock_guard<std::mutex> lock(self->mutex_);
          self->done_ = serial;
        }
        self->changed_.notify_all();
      },
      Qt::QueuedConnection);
  return serial;
}

bool WindowThreadCalls::Call(std::function<void()> call) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (cancelled_) return false;
  const std::uint64_t serial = QueueLocked(std::move(call), true);
  changed_.wait(lock, [&] { return cancelled_ || done_ >= serial; });
  return done_ >= serial;
}

void WindowThreadCalls::Post(std::function<void()> call) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!cancelled_) QueueLocked(std::move(call), false);
}

void WindowThreadCalls::Cancel() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

}  // namespace quellix
