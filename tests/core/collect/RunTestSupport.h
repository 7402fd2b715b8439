#pragma once

// A sink that records what a collection run reports, for the run tests.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/collect/CollectionRun.h"

namespace quellix::test {

class RecordingSink : public CollectionSink {
 public:
  void RunStarted(int total) override {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_.clear();
    maximum_ = total;
    events_.push_back("started " + std::to_string(total));
  }
  int RowFinished(ItemRow row) override {
    int n = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      rows_.push_back(std::move(row));
      n = static_cast<int>(rows_.size());
      events_.push_back("row");
    }
    if (onRow) onRow(n);
    return n;
  }
  void Progressed(const RunProgress& progress) override {
    Add("progress " + std::to_string(progress.done) + "/" + std::to_string(progress.total) + " rows " +
        std::to_string(progress.rows));
  }
  void RunEnded(RunOutcome outcome, const RunLog* log) override {
    Add(outcome == RunOutcome::Finished     ? "finished"
        : outcome == RunOutcome::NoData     ? "no data"
        : outcome == RunOutcome::Incomplete ? "incomplete"
                                            : "failed");
    std::lock_guard<std::mutex> lock(mutex_);
    ++ends_;
    endLog_ = log;
  }

  std::vector<ItemRow> Rows() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
  }
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  int Maximum() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return maximum_;
  }
  int Ends() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ends_;
  }
  // The log that came with the end of the run.
  const RunLog* EndLog() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return endLog_;
  }

  // Called on the worker after each row is taken, with the row count.
  std::function<void(int)> onRow;

 private:
  void Add(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  mutable std::mutex mutex_;
  std::vector<ItemRow> rows_;
  std::vector<std::string> events_;
  int maximum_ = -1;
  int ends_ = 0;
  const RunLog* endLog_ = nullptr;
};

// Waits until condition holds; fails the test instead of hanging when it
// never does.
inline bool WaitUntil(const std::function<bool()>& condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    // The condition is tested before the clock, so one that holds late still counts. ADD_FAILURE
    // does not leave the function; the caller must look at the result.
    if (std::chrono::steady_clock::now() > giveUp) {
      ADD_FAILURE() << "condition never held";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace quellix::test
