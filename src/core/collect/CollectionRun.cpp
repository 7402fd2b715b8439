#include "core/collect/CollectionRun.h"

#include <algorithm>
#include <chrono>

#include "core/collect/Conditions.h"
#include "core/collect/SearchQuery.h"
#include "core/text/Gbk.h"
#include "core/text/Trim.h"

namespace quellix {

RunProgress StartRun(CollectionSink& sink, int total) {
  sink.RunStarted(total);
  RunProgress progress;
  progress.total = total;
  return progress;
}

int HandOverRow(CollectionSink& sink, ItemRow row, RunProgress& progress) {
  progress.rows = sink.RowFinished(std::move(row));
  ++progress.done;
  sink.Progressed(progress);
  return progress.rows;
}

RunOutcome EndRun(CollectionSink& sink, int rows, const RunLog* log, bool failed) {
  RunOutcome outcome = rows > 0 ? RunOutcome::Finished : RunOutcome::NoData;
  if (failed) outcome = RunOutcome::Failed;
  try {
    sink.RunEnded(outcome, log);
  } catch (...) {
  }
  return outcome;
}

RunOutcome EndIncompleteRun(CollectionSink& sink, const RunLog* log) {
  try {
    sink.RunEnded(RunOutcome::Incomplete, log);
  } catch (...) {
  }
  return RunOutcome::Incomplete;
}

// Leaves abortRequested as it is, so after an abort StopRequested stays true for a later run too.
void RunControl::ResetForRun() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = false;
    flags_.stopRequested = false;
  }
  changed_.notify_all();
}

void RunControl::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = true;
}

void RunControl::Resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

bool RunControl::IsPaused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paused_;
}

void RunControl::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = false;
    flags_.stopRequested = true;
  }
  changed_.notify_all();
  flags_.WakeAll();
}

void RunControl::RequestAbort() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = false;
    flags_.abortRequested = true;
    flags_.stopRequested = true;
  }
  changed_.notify_all();
  flags_.WakeAll();
}

// Takes no lock, because WaitWhilePaused calls it while holding mutex_, which is not recursive.
bool RunControl::StopRequested() const {
  return flags_.stopRequested || flags_.abortRequested;
}

void RunControl::WaitWhilePaused() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The flags may also be set directly, without a notification: look again
  // now and then.
  while (paused_ && !StopRequested()) {
    waiting_ = true;
    // wait_for releases mutex_ while it sleeps, which lets Resume and RequestStop in.
    changed_.wait_for(lock, std::chrono::milliseconds(100));
  }
  waiting_ = false;
}

void RunControl::PauseUnlessStopped(std::chrono::milliseconds length) {
  const auto until = std::chrono::steady_clock::now() + length;
  std::unique_lock<std::mutex> lock(mutex_);
  // A flag set directly (without a notification) is seen within 100 ms.
  while (!StopRequested() && std::chrono::steady_clock::now() < until) {
    changed_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
  }
}

bool RunControl::IsWorkerWaiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

CollectionSetup MakeCollectionSetup(const Conditions& conditions, const std::string& query,
                                    std::vector<ColumnHeader> columns, const Hosts& hosts) {
  CollectionSetup setup;
  setup.searchBaseUrl = SearchBaseUrl(hosts, query);
  setup.pages = conditions.Pages();
  setup.pid = Trimmed(conditions.pid);
  setup.columns = std::move(columns);
  setup.hosts = hosts;
  return setup;
}

}  // namespace quellix
