#pragma once

// The runs of the program: the affiliate collection (asked for by the control
// centre) and the Taobao run (asked for by the Taobao panel). The controller
// owns the shared HTTP client with its stop flags and pause state, starts
// each run on a RunWorker and turns what the run reports into value signals
// on the window thread; the windows only show what they are told. At most
// one run works at a time.
//
// Both affiliate runs are recorded in the item history (when the controller
// has one) through the core's recorder on the worker: the cells "首次采集" and
// "变化" are filled before a row is handed over, "只显示新商品" keeps known
// items out of the list, and a page run can be continued. A history that
// fails gives one warning (historyWarning) and the run goes on without it.
//
// Hand-over: a row reaches the list before the engine goes on, as the
// engine's sink contract requires. The worker posts the row (a copy) to the
// window thread and waits until it has been shown, or until the program
// closes and the hand-over is cancelled.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/ApiSearch.h"
#include "core/collect/CollectionRun.h"
#include "core/collect/RunLog.h"
#include "core/fetch/HttpFetcher.h"
#include "core/fields/ItemFields.h"
#include "core/history/HistoryStore.h"
#include "core/taobao/AssistantColumns.h"
#include "core/taobao/TaobaoRun.h"
#include "gui/common/Startup.h"
#include "gui/run/RunWorker.h"

namespace quellix {

namespace platform {
class FileLock;
}

class ResultListModel;

// What the history does for one affiliate run.
struct RunHistoryRequest {
  bool onlyNew = false;  // "只显示新商品"
  // The control centre's conditions, stored with the run so that it can be continued.
  RunConditions conditions;
  // The run being continued: its rows come back into the list, the run goes
  // on from the page after its last one (an API run with the method and
  // parameters it began with).
  std::optional<UnfinishedRun> continued;
};

class RunController : public QObject {
  Q_OBJECT

 public:
  // The list is read for the columns at the start of a run and the number of
  // rows after each hand-over; its owner (the main window) fills it.
  RunController(Hosts hosts, const ResultListModel* list, const HttpFetcherOptions& network = {},
                QObject* parent = nullptr);
  ~RunController() override;
  RunController(const RunController&) = delete;
  RunController& operator=(const RunController&) = delete;

  // ---- Item history ---------------------------------------------------------------
  // The history file the runs record into (ProgramWindows: HistoryFilePath of
  // the program's paths; tests: a temporary folder); an empty path records nothing.
  void SetHistory(std::string path, HistoryOptions options);
  const std::string& HistoryPath() const { return historyPath_; }
  // The last run that did not finish (of either source), read on the window
  // thread; none without a history file. A fault of the file is signalled as for a run.
  std::optional<UnfinishedRun> LastUnfinishedRun();
  // Forgets everything the history holds (not during a run). False, with the
  // fault signalled, when the file could not be cleared.
  bool ClearHistory();

  // ---- Ticks of the list's run ----------------------------------------------------
  // The tick a row of the list takes at this position of the run: a
  // continued run's rows come back with the ticks they were left with, new
  // rows come ticked.
  bool TickOfRow(std::size_t position) const;
  // Writes into the history the ticks of the list's rows that changed since
  // they were last written (a removed row as not ticked), so that a continued
  // run shows them again and quellix-cli collect --rows ticked exports only
  // them. The writing is done on a thread of its own, so that a long list
  // does not hold up the window. Called a moment after the ticks change (so
  // that many changes are written together) and when a run's end is known;
  // during a run it waits for the run's end, whose rows are still being
  // written.
  void KeepTicks();
  // KeepTicks, and waits until the ticks are written: before the last
  // unfinished run is read, before a run starts and when the main window closes.
  void FlushTicks();

  // ---- Affiliate collection (control centre) ----------------------------------
  // Starts a run for these conditions and search query; false when a run is
  // already working.
  bool StartCollection(const Conditions& conditions, const std::string& query, RunHistoryRequest history = {});
  // The same run from the open platform's API (setup.credentials.gateway is
  // set here from the hosts); false when a run is already working, or when
  // the run to continue cannot be (its pages do not line up). The start
  // warning is signalled as a notice unless setup.startWarningShown.
  bool StartApiCollection(api::ApiSearchSetup setup, RunHistoryRequest history = {});
  // One signed search call of a single row on a worker of its own, to see
  // whether the platform takes the app key and the signature; the answer
  // comes as apiConnectionTested. False while a test is still working.
  bool TestApiConnection(api::ApiCredentials credentials, const std::string& method, api::ApiParams params);
  // The gateway address the API source calls.
  std::string GatewayAddress() const;
  void Pause();
  void Resume();
  bool IsPaused() const;
  // A confirmed stop: the run finishes the item in progress and ends.
  void StopCollection();
  bool CollectionInProgress() const;

  // ---- Taobao run (Taobao panel) --------------------------------------------------
  bool StartTaobao(TaobaoRunInput input);
  void StopTaobao();
  bool TaobaoInProgress() const;

  // The worker of the current run, null when there is none.
  QThread* CurrentWorker() const { return worker_.data(); }
  // SearchBaseUrl of the last affiliate run (GBK).
  const std::string& SearchBaseUrl() const { return searchBaseUrl_; }

  // Closing the program during a run: abandons the transfers, releases a
  // worker waiting for a hand-over (nothing more reaches the windows), and
  // waits a bounded time for the worker to end, without running events. A
  // worker still inside a call that cannot be abandoned is let go: it holds
  // its own share of the fetcher and deletes itself when it ends. True when
  // no worker is left running.
  bool AbortForClose();

 Q_SIGNALS:
  // Affiliate run, in this order.
  void collectionStarting();
  void collectionStarted(int total);
  void rowAdded(const quellix::ItemRow& row);
  // After each row: how far the run is (at most one per row).
  void collectionProgressed(const quellix::RunProgress& progress);
  // Finished: rows in the list; NoData: none; Failed: a programming error
  // ended the run (its text in the log for a page run), the rows so far stay.
  // log: what failed in the run (a copy; empty for a run from the API).
  void collectionEnded(quellix::RunOutcome outcome, const quellix::RunLog& log);
  void pausedChanged(bool paused);
  // API run only: a notice of the platform during the run, and before
  // collectionEnded, why the run stopped (empty when it ended normally or was
  // stopped by the user); the core's texts as they come.
  void apiNotice(const QString& text);
  void apiRunStopped(const QString& reason);
  // The answer of TestApiConnection.
  void apiConnectionTested(bool ok, const QString& text);
  // Before collectionEnded of a run without rows: with "只显示新商品" on, the
  // run collected `seen` items, all of them known before.
  void nothingNewFound(int seen);
  // The item history cannot be used: what to tell the user. The same fault
  // is told once, until a run has recorded again.
  void historyWarning(const QString& text);

  // Taobao run, in this order.
  void taobaoStarting();
  void taobaoStarted(int total);
  void taobaoRowAdded(int index, const quellix::AssistantRow& row);
  void taobaoRowConverted(int index, const quellix::AssistantRow& row);
  void taobaoProgressed(int done, int total);
  // fileError names the CSV file that could not be written and why, or is
  // empty; log: what failed for which address (a copy).
  void taobaoEnded(const QString& fileError, const quellix::RunLog& log);

  // Either run: a confirmed stop is on its way.
  void stopping();

 private:
  class CollectionHandOver;
  class TaobaoHandOver;
  class RunHistory;

  bool Idle() const;
  void Launch(std::function<void()> work);
  // Continuing a run: the lock that keeps a second program from continuing
  // it too, held by the worker until the run ends. False, told as a history
  // warning, while another program holds it.
  bool LockForContinuing(const RunHistoryRequest& history, std::shared_ptr<platform::FileLock>* lock);
  // Window thread: tells a fault of the history once, until the history works again.
  void TellHistoryFault(const QString& text);
  bool HistoryFileExists() const;
  // The history's options for reading or clearing it between runs.
  HistoryOptions OptionsOutsideRuns() const;
  // The list's run begins: its id in the history (0: none, or not known
  // yet) and the ticks its continued rows had.
  void ListRunBegins(long long runId, std::vector<bool> carriedTicks);
  // Waits for the writing of ticks under way, if any, and tells its fault.
  void TakeTickWrite();

  Hosts hosts_;
  const ResultListModel* list_;
  std::shared_ptr<FetchContext> fetch_;
  HttpFetcherOptions network_;  // the fetcher's settings, for the short links of a Taobao run
  std::shared_ptr<WindowThreadCalls> calls_;
  QPointer<RunWorker> worker_;
  // The connection test: its own worker and stop flags.
  QPointer<RunWorker> testWorker_;
  std::shared_ptr<StopFlags> testFlags_;
  std::shared_ptr<WindowThreadCalls> testCalls_;
  enum class Kind { None, Collection, Taobao } kind_ = Kind::None;
  std::string searchBaseUrl_;
  std::string historyPath_;
  HistoryOptions historyOptions_;
  QString toldHistoryFault_;  // the warning last told, empty once a run recorded again
  // The run the list shows, as kept in the history, and the ticks of its
  // positions as the history holds them (positions past the end: ticked).
  long long listRunId_ = 0;
  std::vector<char> keptTicks_;
  QTimer* tickTimer_ = nullptr;
  // The writing of ticks under way: the warning for the user when it failed.
  std::future<QString> tickWrite_;
};

}  // namespace quellix
