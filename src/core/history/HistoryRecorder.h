#pragma once

// The history's place in a collection run: a sink that sits between the run
// and the list (or the terminal). Every row is recorded in the history, whole
// pages in one transaction, together with the number of the last page
// finished and the rows passed on, so that a run cut off can be continued. The rows are passed on to the
// inner sink: all of them, or with onlyNew only those the history did not
// know before this run. A history that fails mid-run is simply no longer
// used; the rows keep flowing. The cells "首次采集" and "变化" of a row are
// filled, when asked for, from what the history knew before the run, before
// the row is passed on; without a history they stay empty.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/collect/CollectionRun.h"
#include "core/history/HistoryStore.h"

namespace quellix {

class ProfileFile;

struct RecorderOptions {
  bool onlyNew = false;
  // Fill the cells of ItemField::FirstSeen and ItemField::Change (their
  // columns are on). Off, the cells are left as the run gave them.
  bool fillFirstSeen = false;
  bool fillChange = false;
  ObservationSource source = ObservationSource::Pages;
  long long runId = 0;  // from HistoryStore::BeginRun, or the run being continued
  int firstPage = 1;    // the run's first page (continuing: the page after the last one finished)
  // The run says where its pages end (PageEnded: the API source's answers);
  // otherwise a page is 40 rows.
  bool pagesEndedByRun = false;
  // Continuing: the rows the run had listed, passed on again right after
  // RunStarted. Those of a page cut short come again when the page is
  // fetched again; there they are passed over, so that no row is listed twice.
  std::vector<ItemRow> carriedRows;
  // Finished pages are written together at most this often (and at the end
  // of the run), so that a fast run does not pay for a transaction per page;
  // a run cut off by a crash goes on from the last page written.
  std::chrono::milliseconds writeInterval{1000};
};

class HistoryRecorder final : public CollectionSink {
 public:
  // The store may be unavailable: the rows then pass as they are. `control`
  // tells a stopped run (left unfinished, to be continued) from one that
  // ended by itself.
  HistoryRecorder(CollectionSink& inner, HistoryStore& store, const RunControl& control, RecorderOptions options);

  void RunStarted(int total) override;
  int RowFinished(ItemRow row) override;
  void Progressed(const RunProgress& progress) override;
  void PageEnded() override;
  void RunEnded(RunOutcome outcome, const RunLog* log) override;

  // The change of each row passed on, in order (the values of "首次采集" and
  // "变化"), known once the row's page is recorded.
  const std::vector<ItemChange>& Changes() const { return changes_; }
  // Rows the run gave, and rows passed on.
  int RowsSeen() const { return seen_; }
  int RowsPassed() const { return passed_; }
  // Continuing: counts the rows brought back that the run did not take
  // again into `log`, so that its summary tells the rows of the whole run,
  // not only of its last part. RunEnded passes on a log counted so.
  void CountBroughtBack(RunLog& log) const;

 private:
  // Rows with their observations and whether each was passed on.
  struct Batch {
    // The rows passed on, while the store is there, packed (PackRow).
    std::vector<std::string> rows;
    std::vector<Observation> seen;
    std::vector<bool> passed;
    void Take(Batch& other);
  };
  // The page in progress is finished: written now or with the next ones.
  void EndPage();
  // Writes the finished pages; with keepRows their rows are kept with the
  // run for continuing it, without only the observations are recorded (a run
  // that ended by itself is not continued).
  void WritePages(bool keepRows = true);
  void KeepChanges(const Batch& batch, const std::vector<ItemChange>& changes, long long now);
  // The change of an item against the history before this run; nullopt
  // when the history cannot tell (none, a fault, a row without an id).
  std::optional<ItemChange> ChangeBeforeRun(const Observation& seen, bool* repeated);

  CollectionSink& inner_;
  HistoryStore& store_;
  const RunControl& control_;
  RecorderOptions options_;
  Batch current_;  // the page in progress
  Batch done_;     // finished pages not yet written
  // Items met in this run, with their change when it was looked up.
  std::unordered_map<std::string, std::optional<ItemChange>> seenThisRun_;
  // Continuing: the items brought back, passed over once each in the first
  // page (the page the stopped run had cut short), and how many were.
  std::unordered_multiset<std::string> carriedIds_;
  int passedOverInPage_ = 0;
  int carried_ = 0;     // rows brought back
  int passedOver_ = 0;  // of those, rows the run took again and passed over
  std::vector<ItemChange> changes_;
  std::chrono::steady_clock::time_point lastWrite_;
  int pagesDone_ = 0;  // pages finished so far in this run
  int seen_ = 0;
  int passed_ = 0;
};

// The conditions of a run as stored with it: every key of the profile's
// sections "Condition" and "Collection", as "Condition.m_key" and so on.
RunConditions RunConditionsOf(const ProfileFile& profile);
// Writes stored run conditions back into a profile held in memory; keys that
// are not condition or field-box keys are skipped.
void ApplyRunConditions(ProfileFile& profile, const RunConditions& conditions);

// Kept with the conditions of a run whose rows came from the open platform's
// API ("api"); such a run is continued from the API (ApiRunRecord.h).
inline constexpr std::string_view kRunSourceKey = "Run.source";
// Whether a run came from the page source (and is continued with it).
bool IsPageRun(const UnfinishedRun& run);

// The recorder's options for a run with these list columns: the cells
// "首次采集" and "变化" are filled when their columns are on.
RecorderOptions RecordingFor(const std::vector<ColumnHeader>& columns, bool onlyNew, ObservationSource source);
// Sets up a run that continues `run`: it goes on from the page after the
// last one finished, and the rows it had listed are passed on again first.
void ContinueRun(UnfinishedRun run, CollectionSetup& setup, RecorderOptions& recording);

// config.ini section "History", read by the desktop program and the CLI:
// KeepDays (observations older than this many days are dropped, 0 keeps
// them all; default 180) and MaxSizeMB (the file's size limit in MiB, 0 for
// none; default 0). The desktop program also keeps "只显示新商品" there (OnlyNew).
inline constexpr std::string_view kHistorySection = "History";
HistoryOptions LoadHistoryOptions(const ProfileFile& profile);

}  // namespace quellix
