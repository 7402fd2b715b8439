#pragma once

// The one worker thread of the program's runs, and the channel through which
// a worker reaches the window thread.
//
// RunWorker runs a function on its own thread. It has no parent: it deletes
// itself (finished -> deleteLater) once the function has returned, also when
// the windows are already gone.
//
// WindowThreadCalls carries calls from a worker to an object on the window
// thread, in the order they were made. Call() waits until the window thread
// has carried the call out; Post() does not wait. Once the channel is
// cancelled (window thread), a waiting Call() returns at once and every later
// call is dropped, so a worker never blocks the window thread's close and
// never reaches a window that is going away.

#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace quellix {

class RunWorker final : public QThread {
  Q_OBJECT

 public:
  explicit RunWorker(std::function<void()> work);

 protected:
  void run() override;

 private:
  std::function<void()> work_;
};

class WindowThreadCalls : public std::enable_shared_from_this<WindowThreadCalls> {
 public:
  // receiver lives on the window thread; its destruction drops calls still queued.
  static std::shared_ptr<WindowThreadCalls> Create(QObject* receiver);

  // Worker: carries call out on the window thread and waits for it. False
  // when the channel was cancelled first (the call was not carried out).
  bool Call(std::function<void()> call);
  // Worker: queues call for the window thread.
  void Post(std::function<void()> call);
  // Window thread: releases a waiting worker and drops every later call.
  void Cancel();

 private:
  explicit WindowThreadCalls(QObject* receiver) : receiver_(receiver) {}
  // Under mutex_: queues call and returns its serial number.
  std::uint64_t QueueLocked(std::function<void()> call, bool reportDone);
  bool Cancelled() const;

  QObject* receiver_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool cancelled_ = false;
  std::uint64_t queued_ = 0;
  std::uint64_t done_ = 0;
};

}  // namespace quellix
