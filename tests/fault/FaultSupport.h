/*
 * Gives the fault tests a folder that removes itself, two sinks that record what a run reports,
 * and a bounded wait. A test hands a sink to a run, waits with WaitUntil until the sink shows the
 * expected state, then checks what was collected. RecordingSink guards its lists with one mutex,
 * so it can be read while a run on another thread is still adding to it.
 */
#pragma once

// Pieces of the fault tests: a scratch folder, a recording collection sink, a
// Taobao sink that counts its end, and a wait that gives up instead of hanging.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/collect/CollectionRun.h"
#include "core/taobao/TaobaoRun.h"
#include "support/ScratchFolder.h"

namespace quellix::test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quellix-fault-XXXXXX").string();
    // mkdtemp writes the chosen name over the XXXXXX in pattern, so it needs this writable copy.
    // On failure path_ stays empty, and the destructor then has nothing to remove.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    // Gives the owner full rights back first, since a folder made read-only by a test could not be
    // emptied. The error_code overloads keep failures from throwing out of the destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

using testing::NamesIn;
using testing::ReadAll;
using testing::WriteAll;

class RecordingSink : public CollectionSink {
 public:
  void RunStarted(int) override {}
  int RowFinished(ItemRow row) override {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_.push_back(std::move(row));
    // Counted under the same lock as the push, so the first row gets 1, the second 2, and no two
    // threads get the same number.
    return static_cast<int>(rows_.size());
  }
  void Progressed(const RunProgress&) override {}
  void RunEnded(RunOutcome outcome, const RunLog*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ends_.push_back(outcome);
  }

  std::vector<ItemRow> Rows() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
  }
  std::vector<RunOutcome> Ends() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ends_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ItemRow> rows_;
  std::vector<RunOutcome> ends_;
};

class CountingTaobaoSink : public TaobaoRunSink {
 public:
  void RowAdded(std::size_t, const AssistantRow&) override { ++rowsAdded; }
  void RunFinished(const TaobaoRunResult& result) override {
    ++finished;
    lastFileError = result.fileError;
  }
  int rowsAdded = 0;
  int finished = 0;
  std::optional<TaobaoFileError> lastFileError;
};

// Waits until condition holds; fails the test instead of hanging when it
// never does.
inline bool WaitUntil(const std::function<bool()>& condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    // Looked at only after the condition failed, so a condition that already holds returns at once
    // without sleeping. ADD_FAILURE does not leave the test; the caller has to act on the false.
    if (std::chrono::steady_clock::now() > giveUp) {
      ADD_FAILURE() << "condition never held";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace quellix::test
