/*
 * Gives the API tests a sink that records what a run reports, and readers for fixture files and
 * row cells. Tests pass the sink to a run and afterwards compare its events, rows and progress.
 */
#pragma once

// Helpers shared by the tests of the API source.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/collect/CollectionRun.h"
#include "core/text/Gbk.h"
#include "support/TestPaths.h"

namespace quellix::api::test {

inline std::string ReadApiFixture(const std::string& name) {
  // Binary mode keeps the bytes and line ends as stored. A file that can't be opened gives an
  // empty string, not an error.
  std::ifstream in(std::filesystem::path(quellix::testing::TestDataDir()) / "api" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps what a run reports, in order.
class RecordingSink final : public CollectionSink {
 public:
  void RunStarted(int total) override {
    events.push_back("started " + std::to_string(total));
    // Only the rows start afresh; events and steps go on over several runs of one sink.
    rows.clear();
  }
  int RowFinished(ItemRow row) override {
    rows.push_back(std::move(row));
    // The answer is the number of rows so far, this one included.
    return static_cast<int>(rows.size());
  }
  void Progressed(const RunProgress& progress) override {
    ++steps;
    counter = progress.rows;
    last = progress;
  }
  void RunEnded(RunOutcome outcome, const RunLog*) override {
    events.push_back(outcome == RunOutcome::Finished ? "finished"
                     : outcome == RunOutcome::NoData ? "no data"
                                                     : "failed");
  }

  std::vector<std::string> events;
  std::vector<ItemRow> rows;
  int counter = 0;
  int steps = 0;  // progress reports
  RunProgress last;
};

inline std::string Cell(const ItemRow& row, ItemField field) {
  return Utf8FromGbk(row.cells[field]);
}

}  // namespace quellix::api::test
