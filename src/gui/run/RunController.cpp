#include "gui/run/RunController.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <chrono>

#include "core/api/ApiRunRecord.h"
#include "core/fetch/HttpFetcher.h"
#include "core/history/HistoryRecorder.h"
#include "core/platform/FileLock.h"
#include "core/platform/Utf8Path.h"
#include "gui/common/GbkText.h"
#include "gui/run/ResultListModel.h"

namespace quellix {
namespace {

// How long closing the program waits for a worker whose transfers were abandoned.
constexpr int kCloseWaitMs = 2000;

// What to tell the user of a history that cannot be used.
QString HistoryWarningText(const HistoryStore& store) {
  QString text = FromGbk(store.Warning());
  if (!store.SetAsidePath().empty()) {
    text += U("\n损坏的文件已改名保留为 %1，下次采集将开始新的采集历史。")
                .arg(QFile::decodeName(QByteArray::fromStdString(store.SetAsidePath())));
  }
  return text;
}

}  // namespace

// The affiliate run's sink on the worker: each report goes to the window
// thread as a copy; the controller's signals carry it on from there.
class RunController::CollectionHandOver final : public CollectionSink {
 public:
  CollectionHandOver(RunController* controller, std::shared_ptr<WindowThreadCalls> calls)
      : controller_(controller), calls_(std::move(calls)) {}

  void RunStarted(int total) override {
    RunController* c = controller_;
    calls_->Call([c, total] { Q_EMIT c->collectionStarted(total); });
  }
  int RowFinished(ItemRow row) override {
    RunController* c = controller_;
    int rows = rowsSeen_;
    // rows is written only while this thread waits in Call.
    calls_->Call([c, copy = std::move(row), &rows] {
      Q_EMIT c->rowAdded(copy);
      rows = c->list_->RowCount();
    });
    rowsSeen_ = rows;
    return rows;
  }
  void Progressed(const RunProgress& progress) override {
    RunController* c = controller_;
    calls_->Post([c, progress] { Q_EMIT c->collectionProgressed(progress); });
  }
  // log: the run's log, read when the end is told (null: none is kept).
  void RunEnded(RunOutcome outcome, const RunLog* log) override {
    ended_ = true;
    log_ = log;
    outcome_ = outcome;
    if (!holdEnd_) End(outcome_);
  }

  // The end message with the run's log, also when the engine left without
  // one: as failed when something escaped it (logged with its text).
  void EndIfNotEnded(bool failed, const RunLog* log) {
    if (ended_) return;
    log_ = log;
    End(failed ? RunOutcome::Failed : RowsOutcome());
  }

  // API run: the end waits until the reason of the stop is known. A run
  // that a programming error ended has `failure` hold its text: the end
  // message tells it, as for a page run.
  void HoldEnd() { holdEnd_ = true; }
  void EndWithReason(const QString& reason, const RunLog& failure) {
    RunController* c = controller_;
    calls_->Post([c, reason] { Q_EMIT c->apiRunStopped(reason); });
    const bool failed = !failure.ErrorText().empty();
    if (failed) log_ = &failure;
    End(failed ? RunOutcome::Failed : ended_ ? outcome_ : RowsOutcome());
  }

 private:
  RunOutcome RowsOutcome() const { return rowsSeen_ > 0 ? RunOutcome::Finished : RunOutcome::NoData; }
  void End(RunOutcome outcome) {
    RunController* c = controller_;
    // The log goes to the window thread as a copy, as it stands at the end.
    calls_->Post([c, outcome, log = log_ != nullptr ? *log_ : RunLog()] { Q_EMIT c->collectionEnded(outcome, log); });
  }

  RunController* controller_;  // only used on the window thread
  std::shared_ptr<WindowThreadCalls> calls_;
  const RunLog* log_ = nullptr;
  bool ended_ = false;
  RunOutcome outcome_ = RunOutcome::NoData;
  bool holdEnd_ = false;
  int rowsSeen_ = 0;
};

// The item history of one affiliate run, on the worker: the store, the
// recorder between the engine and the hand-over, and the run's one warning.
// It sits between the recorder and the hand-over itself, so that a fault is
// told as soon as the recorder meets it (and before the end of the run).
class RunController::RunHistory final : public CollectionSink {
 public:
  RunHistory(const std::string& path, const HistoryOptions& options, CollectionSink& handOver,
             RunController* controller, std::shared_ptr<WindowThreadCalls> calls)
      : handOver_(handOver), controller_(controller), calls_(std::move(calls)) {
    if (path.empty()) return;
    store_.emplace(path, options);
    WarnOnFault();
  }

  // A new run, to be continued later (0 without a history).
  long long BeginRun(const RunConditions& conditions, int pages) {
    if (!store_) return 0;
    const long long id = store_->BeginRun(conditions, pages, HistoryStore::NowSeconds());
    WarnOnFault();
    return id;
  }
  // The sink the engine reports to: the recorder, or the hand-over itself
  // without a history.
  CollectionSink& Sink(const RunControl& control, RecorderOptions options) {
    if (!store_) return handOver_;
    return recorder_.emplace(*this, *store_, control, std::move(options));
  }

  void RunStarted(int total) override { handOver_.RunStarted(total); }
  int RowFinished(ItemRow row) override {
    WarnOnFault();
    return handOver_.RowFinished(std::move(row));
  }
  void Progressed(const RunProgress& progress) override { handOver_.Progressed(progress); }
  void RunEnded(RunOutcome outcome, const RunLog* log) override {
    WarnOnFault();
    if (outcome == RunOutcome::NoData && recorder_ && recorder_->RowsSeen() > 0) {
      // Rows came, but "只显示新商品" kept every one of them out of the list.
      RunController* c = controller_;
      calls_->Post([c, seen = recorder_->RowsSeen()] { Q_EMIT c->nothingNewFound(seen); });
    }
    if (store_ && store_->Available()) {
      RunController* c = controller_;
      calls_->Post([c] { c->toldHistoryFault_.clear(); });
    }
    handOver_.RunEnded(outcome, log);
  }

 private:
  void WarnOnFault() {
    if (warned_ || !store_ || store_->Fault() == HistoryFault::None) return;
    warned_ = true;
    RunController* c = controller_;
    calls_->Post([c, text = HistoryWarningText(*store_)] { c->TellHistoryFault(text); });
  }

  CollectionSink& handOver_;
  RunController* controller_;  // only used on the window thread
  std::shared_ptr<WindowThreadCalls> calls_;
  std::optional<HistoryStore> store_;
  std::optional<HistoryRecorder> recorder_;
  bool warned_ = false;
};

class RunController::TaobaoHandOver final : public TaobaoRunSink {
 public:
  TaobaoHandOver(RunController* controller, std::shared_ptr<WindowThreadCalls> calls)
      : controller_(controller), calls_(std::move(calls)) {}

  void RunStarted(int total) override {
    RunController* c = controller_;
    calls_->Call([c, total] { Q_EMIT c->taobaoStarted(total); });
  }
  void RowAdded(std::size_t index, const AssistantRow& row) override {
    RunController* c = controller_;
    calls_->Call([c, position = static_cast<int>(index), row] { Q_EMIT c->taobaoRowAdded(position, row); });
  }
  void RowConverted(std::size_t index, const AssistantRow& row) override {
    RunController* c = controller_;
    calls_->Call([c, position = static_cast<int>(index), row] { Q_EMIT c->taobaoRowConverted(position, row); });
  }
  void Progress(int done, int total) override {
    RunController* c = controller_;
    calls_->Post([c, done, total] { Q_EMIT c->taobaoProgressed(done, total); });
  }
  void RunFinished(const TaobaoRunResult& result) override {
    QString fileError;
    if (result.fileError) {
      fileError = QFile::decodeName(QByteArray::fromStdString(result.fileError->path)) + QStringLiteral(": ") +
                  QString::fromLocal8Bit(result.fileError->reason.c_str());
    }
    End(fileError, result.log);
  }

  // The end, also when the run left without one; `log` then holds the
  // programming error that escaped it.
  void EndIfNotEnded(const RunLog& log) {
    if (!ended_) End(QString(), log);
  }

 private:
  void End(const QString& fileError, const RunLog& log) {
    ended_ = true;
    RunController* c = controller_;
    calls_->Post([c, fileError, log] { Q_EMIT c->taobaoEnded(fileError, log); });
  }

  RunController* controller_;  // only used on the window thread
  std::shared_ptr<WindowThreadCalls> calls_;
  bool ended_ = false;
};

RunController::RunController(Hosts hosts, const ResultListModel* list, const HttpFetcherOptions& network,
                             QObject* parent)
    : QObject(parent), hosts_(std::move(hosts)), list_(list), fetch_(MakeFetchContext(network)), network_(network) {
  setObjectName(QStringLiteral("RunController"));
  // Changed ticks are written a moment after the last change, together.
  constexpr int kTickWriteDelayMs = 1000;
  tickTimer_ = new QTimer(this);
  tickTimer_->setSingleShot(true);
  tickTimer_->setInterval(kTickWriteDelayMs);
  connect(tickTimer_, &QTimer::timeout, this, &RunController::KeepTicks);
  if (list_ != nullptr) {
    const auto later = [this] { tickTimer_->start(); };
    connect(list_, &QAbstractItemModel::dataChanged, this, later);
    connect(list_, &QAbstractItemModel::rowsRemoved, this, later);
    connect(list_, &QAbstractItemModel::modelReset, this, later);
  }
  connect(this, &RunController::collectionEnded, this, [this] { tickTimer_->start(); });
}

RunController::~RunController() {
  // A worker still running is let go; it reaches nothing of ours any more.
  if (calls_) calls_->Cancel();
  if (testCalls_) testCalls_->Cancel();
  if (testFlags_) testFlags_->RequestAbort();
}

bool RunController::Idle() const {
  return !worker_ || worker_->isFinished();
}

bool RunController::CollectionInProgress() const {
  return kind_ == Kind::Collection && !Idle();
}

bool RunController::TaobaoInProgress() const {
  return kind_ == Kind::Taobao && !Idle();
}

void RunController::Launch(std::function<void()> work) {
  auto* worker = new RunWorker(std::move(work));
  worker_ = worker;
  worker->start();
}

void RunController::SetHistory(std::string path, HistoryOptions options) {
  historyPath_ = std::move(path);
  historyOptions_ = options;
}

bool RunController::HistoryFileExists() const {
  return !historyPath_.empty() && QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(historyPath_)));
}

HistoryOptions RunController::OptionsOutsideRuns() const {
  // Old observations are dropped only when a run opens the file.
  HistoryOptions options = historyOptions_;
  options.keepDays = 0;
  return options;
}

std::optional<UnfinishedRun> RunController::LastUnfinishedRun() {
  FlushTicks();
  if (!HistoryFileExists()) return std::nullopt;
  HistoryStore store(historyPath_, OptionsOutsideRuns());
  std::optional<UnfinishedRun> run = store.LastUnfinishedRun();
  if (store.Fault() != HistoryFault::None) TellHistoryFault(HistoryWarningText(store));
  if (!store.RunNotice().empty()) TellHistoryFault(FromGbk(store.RunNotice()));
  return run;
}

bool RunController::ClearHistory() {
  if (!Idle()) return false;
  if (!HistoryFileExists()) return true;
  HistoryStore store(historyPath_, OptionsOutsideRuns());
  if (store.Clear()) return true;
  // Asked for by the user: told even when the same fault was told before.
  toldHistoryFault_.clear();
  TellHistoryFault(HistoryWarningText(store));
  return false;
}

void RunController::TellHistoryFault(const QString& text) {
  if (text == toldHistoryFault_) return;
  toldHistoryFault_ = text;
  Q_EMIT historyWarning(text);
}

bool RunController::StartCollection(const Conditions& conditions, const std::string& query, RunHistoryRequest history) {
  if (!Idle()) return false;
  std::shared_ptr<platform::FileLock> continueLock;
  if (!LockForContinuing(history, &continueLock)) return false;
  CollectionSetup setup = MakeCollectionSetup(conditions, query, list_->Columns(), hosts_);
  RecorderOptions recording = RecordingFor(setup.columns, history.onlyNew, ObservationSource::Pages);
  if (history.continued) {
    ListRunBegins(history.continued->id, std::move(history.continued->ticks));
    ContinueRun(std::move(*history.continued), setup, recording);
  } else {
    ListRunBegins(0, {});
  }
  searchBaseUrl_ = setup.searchBaseUrl;
  kind_ = Kind::Collection;
  Q_EMIT collectionStarting();
  fetch_->control.ResetForRun();
  calls_ = WindowThreadCalls::Create(this);
  Launch([runSetup = std::move(setup), recording = std::move(recording), stored = std::move(history.conditions),
          continuing = history.continued.has_value(), lock = std::move(continueLock), path = historyPath_,
          options = historyOptions_, fetch = fetch_, calls = calls_, self = this]() mutable {
    RunLog log;
    CollectionHandOver sink(self, calls);
    bool failed = false;
    try {
      RunHistory runHistory(path, options, sink, self, calls);
      if (!continuing) {
        recording.runId = runHistory.BeginRun(stored, runSetup.pages);
        calls->Post([self, id = recording.runId] { self->listRunId_ = id; });
      }
      RunCollection(runSetup, *fetch->fetcher, runHistory.Sink(fetch->control, std::move(recording)), fetch->control,
                    &log);
    } catch (...) {
      // The run ends on its own, also after a programming error; should
      // anything escape it all the same, the run failed and the windows
      // still get its end.
      failed = true;
      LogProgramError(log, 0, CurrentExceptionText());
    }
    lock.reset();  // the run is over: another program may continue what is left
    sink.EndIfNotEnded(failed, &log);
  });
  return true;
}

bool RunController::LockForContinuing(const RunHistoryRequest& history, std::shared_ptr<platform::FileLock>* lock) {
  if (!history.continued || historyPath_.empty()) return true;
  bool busy = false;
  *lock = platform::FileLock::TryLock(platform::Utf8Path(ContinueLockPath(historyPath_)), &busy);
  if (!busy) return true;
  Q_EMIT historyWarning(QString::fromUtf8("另一个程序正在继续上次的采集，请等它结束后再试。"));
  return false;
}

bool RunController::StartApiCollection(api::ApiSearchSetup setup, RunHistoryRequest history) {
  if (!Idle()) return false;
  std::shared_ptr<platform::FileLock> continueLock;
  if (!LockForContinuing(history, &continueLock)) return false;
  setup.credentials.gateway = GatewayAddress();
  RecorderOptions recording = RecordingFor(setup.columns, history.onlyNew, ObservationSource::Api);
  const bool continuing = history.continued.has_value();
  if (continuing) {
    ListRunBegins(history.continued->id, history.continued->ticks);
    if (!api::ContinueApiRun(std::move(*history.continued), setup, recording)) return false;
  } else {
    ListRunBegins(0, {});
  }
  RunConditions stored = std::move(history.conditions);
  const RunConditions record = api::ApiRunRecord(setup);
  stored.insert(stored.end(), record.begin(), record.end());
  searchBaseUrl_.clear();
  kind_ = Kind::Collection;
  Q_EMIT collectionStarting();
  fetch_->control.ResetForRun();
  calls_ = WindowThreadCalls::Create(this);
  Launch([runSetup = std::move(setup), recording = std::move(recording), stored = std::move(stored), continuing,
          lock = std::move(continueLock), path = historyPath_, options = historyOptions_, fetch = fetch_,
          calls = calls_, self = this]() mutable {
    CollectionHandOver sink(self, calls);
    sink.HoldEnd();
    QString reason;
    RunLog failure;  // the programming error that ended the run, when one did
    try {
      RunHistory runHistory(path, options, sink, self, calls);
      if (!continuing) recording.runId = runHistory.BeginRun(stored, runSetup.conditions.Pages());
      const api::ApiTransport transport = [fetch](const std::string& url) { return fetch->fetcher->Fetch(url); };
      const api::ApiRunResult result =
          api::RunApiCollection(runSetup, transport, runHistory.Sink(fetch->control, std::move(recording)),
                                fetch->control, [&](const std::string& notice) {
                                  calls->Post([self, text = FromGbk(notice)] { Q_EMIT self->apiNotice(text); });
                                });
      // A failed run is told once, by the end message.
      if (result.stop == api::ApiStop::Failed) {
        LogProgramError(failure, 0, result.error);
      } else {
        reason = FromGbk(result.message);
      }
    } catch (...) {
      // As for the page run: the run failed, and the windows still get its end.
      LogProgramError(failure, 0, CurrentExceptionText());
    }
    lock.reset();  // the run is over: another program may continue what is left
    sink.EndWithReason(reason, failure);
  });
  return true;
}

std::string RunController::GatewayAddress() const {
  return hosts_.Get(HostKind::Gateway);
}

bool RunController::TestApiConnection(api::ApiCredentials credentials, const std::string& method,
                                      api::ApiParams params) {
  if (testWorker_ && !testWorker_->isFinished()) return false;
  credentials.gateway = GatewayAddress();
  testFlags_ = std::make_shared<StopFlags>();
  testCalls_ = WindowThreadCalls::Create(this);
  auto* worker = new RunWorker([credentials = std::move(credentials), method, params = std::move(params),
                                flags = testFlags_, calls = testCalls_, self = this] {
    bool ok = false;
    QString text = U("连接测试失败：请再试一次。");
    try {
      HttpFetcher fetcher(*flags);
      api::GatewayClient client(credentials, [&fetcher](const std::string& url) { return fetcher.Fetch(url); });
      const api::ConnectionTest tested = api::ConnectionTestOf(client.Call(method, params), method);
      ok = tested.ok;
      text = FromGbk(tested.text);
    } catch (...) {
    }
    calls->Post([self, ok, text] { Q_EMIT self->apiConnectionTested(ok, text); });
  });
  testWorker_ = worker;
  worker->start();
  return true;
}

void RunController::Pause() {
  fetch_->control.Pause();
  Q_EMIT pausedChanged(true);
}

void RunController::Resume() {
  fetch_->control.Resume();
  Q_EMIT pausedChanged(false);
}

bool RunController::IsPaused() const {
  return fetch_->control.IsPaused();
}

void RunController::StopCollection() {
  Q_EMIT stopping();
  fetch_->control.RequestStop();
}

bool RunController::StartTaobao(TaobaoRunInput input) {
  if (!Idle()) return false;
  kind_ = Kind::Taobao;
  Q_EMIT taobaoStarting();
  fetch_->flags.stopRequested = false;
  calls_ = WindowThreadCalls::Create(this);
  Launch([runInput = std::move(input), hosts = hosts_, net = network_, fetch = fetch_, calls = calls_, self = this] {
    TaobaoHandOver sink(self, calls);
    RunLog failure;
    try {
      // Short links of an API run are followed hop by hop, never by the fetcher.
      HttpFetcherOptions noRedirects = net;
      noRedirects.maxRedirects = 0;
      HttpFetcher links(fetch->flags, noRedirects);
      TaobaoRunInput withLinks = runInput;
      if (withLinks.api && !withLinks.shortLinks) {
        withLinks.shortLinks = [&links](const std::string& url) { return links.Fetch(url); };
      }
      RunTaobaoCollection(withLinks, *fetch->fetcher, hosts, fetch->flags, sink);
    } catch (...) {
      // As above: the run failed, and the panel still gets its end.
      LogProgramError(failure, 0, CurrentExceptionText());
    }
    sink.EndIfNotEnded(failure);
  });
  return true;
}

void RunController::StopTaobao() {
  Q_EMIT stopping();
  fetch_->flags.RequestStop();
}

bool RunController::AbortForClose() {
  // A connection test is abandoned and let go; it holds its own flags.
  if (testFlags_) testFlags_->RequestAbort();
  if (testCalls_) testCalls_->Cancel();
  if (Idle()) return true;
  fetch_->control.RequestAbort();
  calls_->Cancel();
  const bool ended = worker_->wait(QDeadlineTimer(kCloseWaitMs));
  // Either way the run is over for the windows; a worker let go deletes
  // itself when it ends.
  worker_ = nullptr;
  kind_ = Kind::None;
  return ended;
}

// ---- Ticks of the list's run ------------------------------------------------------------

void RunController::ListRunBegins(long long runId, std::vector<bool> carriedTicks) {
  // Ticks of the run before still waiting are written first: a new run
  // replaces it in the history anyway, a continued one has read them.
  FlushTicks();
  listRunId_ = runId;
  keptTicks_.assign(carriedTicks.begin(), carriedTicks.end());
}

bool RunController::TickOfRow(std::size_t position) const {
  return position >= keptTicks_.size() || keptTicks_[position] != 0;
}

void RunController::KeepTicks() {
  tickTimer_->stop();
  if (listRunId_ <= 0 || list_ == nullptr) return;
  // During a run, and while the ticks written before are still being
  // written, a moment later.
  if (!Idle() || (tickWrite_.valid() && tickWrite_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)) {
    tickTimer_->start();
    return;
  }
  TakeTickWrite();
  std::vector<char> ticks = list_->TicksByPosition();
  std::vector<RunRowTick> changed;
  for (std::size_t p = 0; p < ticks.size(); ++p) {
    if ((ticks[p] != 0) != TickOfRow(p)) changed.push_back({static_cast<long long>(p), ticks[p] != 0});
  }
  if (changed.empty() || !HistoryFileExists()) return;
  tickWrite_ = std::async(std::launch::async, [path = historyPath_, options = OptionsOutsideRuns(), id = listRunId_,
                                               changed = std::move(changed)] {
    HistoryStore store(path, options);
    return store.SetRunTicks(id, changed) ? QString() : HistoryWarningText(store);
  });
  keptTicks_ = std::move(ticks);
}

void RunController::TakeTickWrite() {
  if (!tickWrite_.valid()) return;
  const QString problem = tickWrite_.get();
  if (!problem.isEmpty()) TellHistoryFault(problem);
}

void RunController::FlushTicks() {
  TakeTickWrite();
  KeepTicks();
  TakeTickWrite();
}

}  // namespace quellix
