/*
 * Runs a collection on a worker thread and passes on what the engine reports as Qt signals. run()
 * builds a sink on its own stack, hands it to RunCollection and afterwards asks the sink whether
 * an end was reported.
 */
#include "gui/collect/TTaokeThread.h"

#include "gui/app/GbkText.h"
#include "gui/app/Startup.h"

namespace quellix {
namespace {

class ThreadSink final : public CollectionSink {
 public:
  explicit ThreadSink(TTaokeThread& thread) : thread_(thread) {}

  void RunStarted(int progressMaximum) override { Q_EMIT thread_.runStarted(progressMaximum); }
  int RowFinished(const ItemRow& row) override {
    int rows = 0;
    // The slot writes the new row count through &rows, a local of this call, so the connection
    // must block until the slot has returned.
    Q_EMIT thread_.rowFinished(&row, &rows);
    rowsSeen_ = rows;
    return rows;
  }
  void CounterChanged(int rows) override { Q_EMIT thread_.counterChanged(rows); }
  void TrayHintChanged(const std::string& hint) override { Q_EMIT thread_.trayHintChanged(FromGbk(hint)); }
  void ProgressStepped() override { Q_EMIT thread_.progressStepped(); }
  void RunEnded(RunOutcome outcome) override {
    ended_ = true;
    Q_EMIT thread_.runEnded(outcome == RunOutcome::Finished);
  }

  bool Ended() const { return ended_; }
  int RowsSeen() const { return rowsSeen_; }

 private:
  TTaokeThread& thread_;
  bool ended_ = false;
  int rowsSeen_ = 0;
};

}  // namespace

TTaokeThread::TTaokeThread(CollectionSetup setup, std::shared_ptr<FetchContext> fetch)
    : setup_(std::move(setup)), fetch_(std::move(fetch)) {
  setObjectName(QStringLiteral("TTaokeThread"));
}

void TTaokeThread::run() {
  ThreadSink sink(*this);
  try {
    RunCollection(setup_, *fetch_->fetcher, sink, fetch_->control);
  } catch (...) {
    // The engine ends quietly on its own; should anything escape it, the
    // window still gets its end message.
  }
  // Sent only when the sink saw no RunEnded: with a last row count of 3 the end says true, with 0
  // it says false.
  if (!sink.Ended()) Q_EMIT runEnded(sink.RowsSeen() > 0);
}

}  // namespace quellix
