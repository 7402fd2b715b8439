#pragma once

// The affiliate collection run as a synchronous engine: RunCollection fetches
// the search-result pages one after the other, cuts them into item blocks,
// turns each block into a row and hands it to a sink. The caller runs it on a
// worker thread; the window (or the terminal) implements the sink and drives
// the run through a RunControl: pause, resume and stop.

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

// How a run ended: with rows in the list (WM_RUN_FINISHED), without any
// (WM_RUN_NO_DATA), or cut short by a programming error (an exception out of
// a step or the run's loop; its text is in the run log, the rows handed over
// before it stay in the list).
enum class RunOutcome { Finished, NoData, Failed };

// Receives what a run reports, in this order: RunStarted once; for each item
// RowFinished, CounterChanged, TrayHintChanged, ProgressStepped; RunEnded
// once, also after a stop or a failure. Called on the worker thread.
class CollectionSink {
 public:
  virtual ~CollectionSink() = default;
  // The list is emptied; the progress bar goes to 0 with this maximum
  // (40 per requested page); the counter shows "0/0".
  virtual void RunStarted(int progressMaximum) = 0;
  // Appends the row (ticked) to the list and brings it into view. The engine
  // goes on only when this returns, so the row must be in the list by then.
  // Returns the number of rows now in the list. The row is the sink's to keep.
  virtual int RowFinished(ItemRow row) = 0;
  // The counter panel shows rows, "/", rows (for example 17/17).
  virtual void CounterChanged(int rows) = 0;
  // The tray icon's hint: "已采集 " n " 条商品数据" (GBK), see TrayHintText.
  virtual void TrayHintChanged(const std::string& hint) = 0;
  // The progress bar advances by one step.
  virtual void ProgressStepped() = 0;
  // The run is over; the worker ends after this returns.
  virtual void RunEnded(RunOutcome outcome) = 0;
};

// "已采集 " n " 条商品数据" in GBK.
std::string TrayHintText(int rows);

// Hands a finished row to the sink with the reports that follow it (counter,
// tray hint, progress step), as every run does; returns the rows now in the list.
int HandOverRow(CollectionSink& sink, ItemRow row);

// Ends a run that listed `rows` rows: RunEnded with its outcome (Failed when
// `failed`), which is also returned. Never throws.
RunOutcome EndRun(CollectionSink& sink, int rows, bool failed = false);

// The controls of a run, shared by the window thread and the worker. The stop
// flag is the StopFlags of the fetcher, so a stop also makes every later fetch
// return empty text at once. The pause state is waited on by the worker with a
// condition variable, at least before every page fetch and before every block.
class RunControl {
 public:
  explicit RunControl(StopFlags& flags) : flags_(flags) {}
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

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
// searchBaseUrl + "&toPage=p&perPageSize=40"; an empty page ends the run.
// Each item block (no block is begun while paused) becomes a row through
// ParseItemBlock and RunDetailGroups; a block that does not parse ends the
// page; an item block with a line over kMaxLineSpan is skipped and the page
// goes on. The run ends on a stop, on a page that gave fewer than 40 items, or
// when the pages are done. A page that does not load or a block that does not
// parse is an ordinary failure: logged, and the run goes on or ends as above.
// A programming error (an exception out of a step or the loop) ends the run
// as Failed, logged with its text (RunLog::ErrorText); a sink that throws
// while taking a row ends the run with the rows it has.
// RunEnded is always called; the outcome is returned as well. When log is
// set, every item taken and every failure (and its fallback) goes into it.
RunOutcome RunCollection(const CollectionSetup& setup, PageFetcher& fetcher, CollectionSink& sink, RunControl& control,
                         RunLog* log = nullptr);

}  // namespace quellix
