#include "core/collect/ParallelCollection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/collect/CollectionEngine.h"
#include "core/text/Matcher.h"

namespace quellix {
namespace {

// How often a waiting thread looks at the stop flags, which are set without a
// notification.
constexpr std::chrono::milliseconds kFlagPoll{50};

enum class ItemState { Pending, Row, Skipped, NoParse, Failed };

struct ItemResult {
  ItemState state = ItemState::Pending;
  RowBuffer cells;
  bool beforeStop = false;  // finished before a stop was asked for: whole
};

// The blocks of the page in progress and what became of them, shared by the
// calling thread and the workers under one mutex. Workers wait on one
// condition (a block to take), the calling thread on another (a result); a
// finished item wakes the calling thread only when it waits for that item,
// and the check before each request reads one atomic word, not the mutex.
class ItemBoard {
 public:
  // A new page: its blocks, none begun; firstItem is the run's number of its
  // first item, pageUrl its address (for the log).
  void Post(std::vector<std::string> blocks, int firstItem, std::string pageUrl) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++page_;
      firstItem_ = firstItem;
      pageUrl_ = std::move(pageUrl);
      results_.assign(blocks.size(), ItemResult{});
      begun_.assign(blocks.size(), false);
      blocks_ = std::move(blocks);
      next_ = 0;
      limit_ = blocks_.size();
      PublishWindow();
    }
    workAvailable_.notify_all();
  }

  // No block at or after `item` of this page is begun any more.
  void Cut(std::size_t item) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (item < limit_) limit_ = item;
    PublishWindow();
  }

  void Quit() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      PublishWindow();
    }
    workAvailable_.notify_all();
    resultReady_.notify_all();
  }

  // Worker: the next block to work on; false when the run is over.
  bool Take(const RunControl& control, std::size_t* page, std::size_t* item, std::string* block, int* number,
            std::string* pageUrl) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (quit_) return false;
      if (next_ < limit_ && !control.StopRequested()) break;
      workAvailable_.wait_for(lock, kFlagPoll);
    }
    *page = page_;
    *item = next_++;
    begun_[*item] = true;
    *block = blocks_[*item];
    *number = firstItem_ + static_cast<int>(*item);
    *pageUrl = pageUrl_;
    return true;
  }

  // Worker: whether the block is still wanted (its requests are made).
  bool Wanted(std::size_t page, std::size_t item) const {
    const std::uint64_t window = window_.load(std::memory_order_acquire);
    return page == (window >> 32) && item < (window & 0xffffffffU);
  }

  void Finish(std::size_t page, std::size_t item, ItemResult result) {
    bool awaited = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (page != page_ || item >= results_.size()) return;
      results_[item] = std::move(result);
      awaited = item == awaited_;
    }
    if (awaited) resultReady_.notify_one();
  }

  // Calling thread: waits for the result of `item`. Gives nothing (Pending)
  // when the run is aborted, or stopped before the item was begun; a begun
  // item is waited for after a stop too (its requests fail at once).
  ItemResult Await(std::size_t item, const RunControl& control, const StopFlags& flags) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (results_[item].state != ItemState::Pending) return std::move(results_[item]);
      if (flags.abortRequested.load()) return {};
      if (control.StopRequested() && !begun_[item]) return {};
      awaited_ = item;
      resultReady_.wait_for(lock, kFlagPoll);
      awaited_ = kNothingAwaited;
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable workAvailable_;  // workers wait here
  std::condition_variable resultReady_;    // the calling thread waits here
  std::size_t page_ = 0;
  int firstItem_ = 1;
  std::string pageUrl_;
  std::vector<std::string> blocks_;
  std::vector<ItemResult> results_;
  std::vector<bool> begun_;
  // The page and the items still wanted, as Wanted reads them: the page
  // number in the high half, the limit (0 after Quit) in the low half.
  // Written under the mutex.
  void PublishWindow() {
    const std::uint64_t limit = quit_ ? 0 : static_cast<std::uint64_t>(limit_);
    window_.store((static_cast<std::uint64_t>(page_) << 32) | limit, std::memory_order_release);
  }

  static constexpr std::size_t kNothingAwaited = static_cast<std::size_t>(-1);

  std::size_t next_ = 0;
  std::size_t limit_ = 0;
  bool quit_ = false;
  std::size_t awaited_ = kNothingAwaited;  // the item the calling thread waits for
  std::atomic<std::uint64_t> window_{0};
};

// What a worker's engine fetches through: no request starts while the run is
// paused, and none for a block the run no longer wants.
class WorkerFetcher final : public PageFetcher {
 public:
  WorkerFetcher(PageFetcher& inner, RunControl& control, ItemBoard& board)
      : inner_(inner), control_(control), board_(board) {}

  void SetItem(std::size_t page, std::size_t item) {
    page_ = page;
    item_ = item;
  }

  std::string FetchPage(const std::string& url) override {
    FetchResult result = Fetch(url);
    return result.Ok() ? std::move(result.body) : std::string();
  }

  FetchResult Fetch(const std::string& url) override {
    control_.WaitWhilePaused();
    if (!board_.Wanted(page_, item_)) {
      FetchResult dropped;
      dropped.error = FetchError::Stopped;
      return dropped;
    }
    return inner_.Fetch(url);
  }

 private:
  PageFetcher& inner_;
  RunControl& control_;
  ItemBoard& board_;
  std::size_t page_ = 0;
  std::size_t item_ = 0;
};

struct Worker {
  std::unique_ptr<WorkerFetcher> fetcher;
  std::unique_ptr<CollectionEngine> engine;
};

void WorkOn(ItemBoard& board, Worker& worker, RunControl& control, const std::string& pid, RunLog* log) {
  std::size_t page = 0;
  std::size_t item = 0;
  std::string block;
  std::string pageUrl;
  int number = 0;
  for (;;) {
    try {
      if (!board.Take(control, &page, &item, &block, &number, &pageUrl)) return;
    } catch (...) {
      return;
    }
    worker.fetcher->SetItem(page, item);
    ItemResult result;
    try {
      CollectionEngine& engine = *worker.engine;
      engine.ClearRowBuffer();
      engine.SetItemNumber(number);
      if (HasOverlongLine(block)) {
        // Too large to search: this item is left out, the others stay.
        if (log != nullptr && !control.StopRequested()) {
          log->Add(RunLogEntry{number, RunStep::ItemBlock, pageUrl, RunFailure::TooLarge, 0, RunFallback::None});
        }
        result.state = ItemState::Skipped;
      } else if (!engine.ParseItemBlock(block, pid)) {
        if (log != nullptr && !control.StopRequested() && board.Wanted(page, item)) {
          log->Add(RunLogEntry{number, RunStep::ItemBlock, pageUrl, RunFailure::NotParsed, 0, RunFallback::None});
        }
        result.state = ItemState::NoParse;
      } else {
        engine.RunDetailGroups();
        result.cells = std::move(engine.Cells());  // cleared before the next item
        result.state = ItemState::Row;
      }
    } catch (...) {
      result.state = ItemState::Failed;
    }
    result.beforeStop = !control.StopRequested();
    board.Finish(page, item, std::move(result));
  }
}

// The worker threads; ends the board and joins them when it goes.
class WorkerThreads {
 public:
  explicit WorkerThreads(ItemBoard& board) : board_(board) {}
  ~WorkerThreads() {
    board_.Quit();
    for (std::thread& thread : threads_) thread.join();
  }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  void Start(std::function<void()> work) { threads_.emplace_back(std::move(work)); }

 private:
  ItemBoard& board_;
  std::vector<std::thread> threads_;
};

}  // namespace

RunOutcome RunParallelCollection(const CollectionSetup& setup, PageFetcher& fetcher, CollectionSink& sink,
                                 RunControl& control, int workers, RunLog* log) {
  int rows = 0;
  int skipped = 0;
  try {
    const int firstPage = setup.firstPage < 1 ? 1 : setup.firstPage;
    sink.RunStarted(kItemsPerPage * (setup.pages >= firstPage ? setup.pages - firstPage + 1 : 0));
    ItemBoard board;
    std::vector<Worker> team(static_cast<std::size_t>(workers));
    for (Worker& worker : team) {
      worker.fetcher = std::make_unique<WorkerFetcher>(fetcher, control, board);
      worker.engine = std::make_unique<CollectionEngine>(setup.hosts, setup.pid, setup.columns, *worker.fetcher);
      worker.engine->SetRunLog(log);
      worker.engine->SetRunControl(&control);
    }
    WorkerThreads threads(board);
    for (Worker& worker : team) {
      threads.Start([&board, &worker, &control, &setup, log] { WorkOn(board, worker, control, setup.pid, log); });
    }

    Matcher pageMatcher(kItemBlockPattern);
    for (int page = firstPage; page <= setup.pages; ++page) {
      control.WaitWhilePaused();
      if (control.StopRequested()) break;
      const std::string pageUrl = setup.searchBaseUrl + "&toPage=" + std::to_string(page) + "&perPageSize=40";
      if (log == nullptr) {
        pageMatcher.SetSubject(fetcher.FetchPage(pageUrl));
      } else {
        LoggedFetch fetched = FetchForLog(fetcher, pageUrl);
        if (fetched.body.empty() && !control.StopRequested()) {
          log->Add(RunLogEntry{0, RunStep::ResultPage, pageUrl, fetched.failure, fetched.status, RunFallback::None});
        }
        pageMatcher.SetSubject(std::move(fetched.body));
      }
      if (pageMatcher.Subject().empty()) break;
      std::vector<std::string> blocks;
      while (pageMatcher.MatchNext()) blocks.push_back(pageMatcher.Group(0));
      const std::size_t count = blocks.size();
      board.Post(std::move(blocks), rows + skipped + 1, pageUrl);

      int added = 0;
      bool ended = false;
      for (std::size_t item = 0; item < count; ++item) {
        control.WaitWhilePaused();
        ItemResult result = board.Await(item, control, control.Flags());
        if (log != nullptr && result.state != ItemState::Pending) log->CountItem();
        if (result.state == ItemState::Skipped) {
          ++skipped;
          ++added;
          continue;
        }
        if (result.state != ItemState::Row) {
          // Not begun before a stop, aborted, not parsed (the rest of the
          // page is skipped) or failed (the run ends quietly).
          board.Cut(item);
          ended = result.state != ItemState::NoParse;
          break;
        }
        ItemRow row;
        row.ticked = true;
        row.cells = std::move(result.cells);
        rows = HandOverRow(sink, row);
        // After a stop, the items finished before it are handed over in
        // order, then the one that was in progress (its fetches gave empty
        // text), as the one-at-a-time run would have; then the run ends.
        if (control.StopRequested() && !result.beforeStop) {
          ended = true;
          break;
        }
        ++added;
      }
      if (ended || added < kItemsPerPage) break;
    }
  } catch (...) {
    // Any failure ends the run quietly; the rows already added stay.
  }
  return EndRun(sink, rows);
}

}  // namespace quellix
