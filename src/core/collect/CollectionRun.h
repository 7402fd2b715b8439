#pragma once

// The affiliate collection run as a synchronous engine: RunCollection fetches
// the search-result pages one after the other, cuts them into item blocks,
// turns each block into a row and hands it to a sink. The caller runs it on a
// worker thread; the window (or the terminal) implements the sink and drives
// the run through a RunControl: pause, resume and stop.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/fetch/PageFetcher.h"
#include "core/fields/ItemFields.h"
#include "core/settings/Hosts.h"

namespace quellix {

struct Conditions;
class RunLog;

inline constexpr int kItemsPerPage = 40;

// How a run ended: with rows in the list, without any, cut short by a
// programming error (an exception out of a step or the run's loop; its text
// is in the run log, the rows handed over before it stay in the list), or
// incomplete: a result page could not be fetched after every try (the run
// log names the missing pages, RunLog::Missing; the rows before it stay, and
// the run is left to be continued from that page).
enum class RunOutcome { Finished, NoData, Failed, Incomplete };

// What a run has done so far, reported after each item it took.
enum class RunPhase {
  Items,  // the items of the result pages (or of the API's answers)
};
struct RunProgress {
  RunPhase phase = RunPhase::Items;
  int done = 0;   // items this run has handed over so far
  int total = 0;  // items to expect, as told by RunStarted
  int rows = 0;   // rows the sink holds now (its answer to the last RowFinished)
};

// Receives what a run reports, in this order: RunStarted once; for each item
// RowFinished, then Progressed; RunEnded once, also after a stop or a
// failure. Called on the worker thread. How the rows and the progress are
// shown is the sink's affair.
class CollectionSink {
 public:
  virtual ~CollectionSink() = default;
  // The run begins and expects `total` items (40 per requested page); no row
  // of an earlier run belongs to it.
  virtual void RunStarted(int total) = 0;
  // Takes the row. The engine goes on only when this returns, so the row must
  // be where the sink keeps it by then. Returns the number of rows the sink
  // holds now. The row is the sink's to keep.
  virtual int RowFinished(ItemRow row) = 0;
  // How far the run is, after each row handed over.
  virtual void Progressed(const RunProgress& progress) = 0;
  // A run that pages by its own rule (the API source: one answer) says when
  // a page is done, after its rows; the page run leaves it to the sink.
  virtual void PageEnded() {}
  // The run is over, with its outcome and its log (null when the run keeps
  // none); the worker ends after this returns.
  virtual void RunEnded(RunOutcome outcome, const RunLog* log) = 0;
};

// Tells the sink that a run of `total` items begins; returns the progress to
// go on from.
RunProgress StartRun(CollectionSink& sink, int total);

// Hands a finished row to the sink and reports the progress that follows it,
// as every run does; returns the rows now in the list.
int HandOverRow(CollectionSink& sink, ItemRow row, RunProgress& progress);

// Ends a run that listed `rows` rows: RunEnded with its outcome (Failed when
// `failed`) and log; the outcome is also returned. Never throws.
RunOutcome EndRun(CollectionSink& sink, int rows, const RunLog* log, bool failed = false);
// Ends a run that is missing the result pages that its log names:
// RunEnded with RunOutcome::Incomplete. Never throws.
RunOutcome EndIncompleteRun(CollectionSink& sink, const RunLog* log);

// The controls of a run, shared by the window thread and the worker. The stop
// flag is the StopFlags of the fetcher, so a stop also makes every later fetch
// return empty text at once. The pause state is waited on by the worker with a
// condition variable, at least before every page fetch and before every block.
class RunControl {
 public:
  explicit RunControl(StopFlags& flags) : flags_(flags) {}
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;
  ~RunControl() = default;

  StopFlags& Flags() { return flags_; }

  // Window thread, before starting a worker: not paused, stop flag cleared.
  void ResetForRun();
  // Window thread: "暂停采集" and "恢复采集".
  void Pause();
  void Resume();
  bool IsPaused() const;
  // Window thread: a confirmed stop. Resumes a paused run, then sets the stop
  // flag; the transfers in flight are abandoned, the worker finishes the item
  // in progress (its fetches give empty text) and ends.
  void RequestStop();
  // Closing the program: the run ends without handing over more rows.
  void RequestAbort();
  bool StopRequested() const;

  // Worker: returns at once while running; while paused waits, holding no
  // lock that the window thread needs, until resumed or a stop is requested.
  void WaitWhilePaused();
  // True while the worker is held at a pause point.
  bool IsWorkerWaiting() const;
  // Worker: waits `length`, or less when a stop is asked for meanwhile.
  void PauseUnlessStopped(std::chrono::milliseconds length);

 private:
  StopFlags& flags_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false;
  bool waiting_ = false;
};

// What a run needs, fixed at its start.
struct CollectionSetup {
  std::string searchBaseUrl;          // SearchBaseUrl: affiliate host, path and query
  int pages = 1;                      // m_pagesize index + 1
  int firstPage = 1;                  // a continued run: the page after the last one finished
  std::string pid;                    // trimmed text of m_pid (GBK)
  std::vector<ColumnHeader> columns;  // list column captions: which optional fields are on
  Hosts hosts;
};

// The setup for these conditions: SearchBaseUrl(hosts, query), the page count
// and the PID with blanks trimmed.
CollectionSetup MakeCollectionSetup(const Conditions& conditions, const std::string& query,
                                    std::vector<ColumnHeader> columns, const Hosts& hosts);

// The whole run (RunLoop.cpp). The items are worked on by as many engines as
// the fetcher allows requests at once (PageFetcher::Concurrency, 1 to 40),
// their requests in flight together on the calling thread, and handed to the
// sink in order: rows, cells and reports do not depend on that number. Shop
// pages fetched for one item serve the later items of the same shop
// (ShopPageCache, for this run only).
// For p = firstPage .. pages: waits while paused, fetches
// searchBaseUrl + "&toPage=p&perPageSize=40" (FetchResultPage: a failure
// that may pass is tried again); an empty page ends the run, and so does a
// page that failed every try, as Incomplete with the pages from it to the
// last one named missing in the log.
// Each item block (no block is begun while paused) becomes a row through
// ParseItemBlock and RunDetailGroups; a block that does not parse ends the
// page; an item block with a line over kMaxLineSpan is skipped and the page
// goes on. The run ends on a stop, on a page that gave fewer than 40 items, or
// when the pages are done. A page that does not load or a block that does not
// parse is an ordinary failure: logged, and the run goes on or ends as above.
// A programming error (an exception out of a step, the loop or the sink's
// RowFinished) ends the run as Failed, logged with its text
// (RunLog::ErrorText); the rows handed over before it stay.
// RunEnded is always called; the outcome is returned as well. When log is
// set, every item taken and every failure (and its fallback) goes into it.
RunOutcome RunCollection(const CollectionSetup& setup, PageFetcher& fetcher, CollectionSink& sink, RunControl& control,
                         RunLog* log = nullptr);

}  // namespace quellix
