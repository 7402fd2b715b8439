// The collection run (RunCollection, declared in CollectionRun.h), all on the
// thread that calls it. That thread fetches the result pages one after the
// other and cuts each into its item blocks; a fixed set of engines (each with
// its own matchers and RowBuffer; one engine for [Network] connections=1)
// turns the blocks into rows, taking them in page order. An engine's steps
// are coroutines: a step that asks for a page waits while the other engines
// go on, and the requests of all of them are in flight together in one
// FetchQueue. The rows go to the sink strictly in item order, as each next
// one is done. What the sink receives (rows, cells, order, counts and the
// end) is the same whatever the number of engines; only the waiting overlaps.
//
// Blocks after one that does not parse may be worked on before the failure is
// known; their rows are dropped, as with one engine they are never made.
// Pause: no block is begun and no request starts while paused; the requests
// in flight end, then the run holds. Stop: the transfers in flight are
// abandoned and no new ones made; the items finished before the stop are
// handed over in order, then the next one, when it was begun (its fetches
// give empty text), and the run ends. Abort: the run ends without handing
// anything more over. The run log (when given) receives the same entries
// whatever the number of engines, items numbered in the same way.
//
// A result page whose failure may pass is tried again (FetchResultPage); one
// that fails every try ends the run as RunOutcome::Incomplete, the pages from
// it on named missing in the run log.
//
// A programming error (an exception out of a step or the loop) ends the run
// as RunOutcome::Failed, with its text in the run log; the rows handed over
// before it stay.

#include "core/collect/CollectionRun.h"

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/collect/CollectionEngine.h"
#include "core/collect/ResultPageFetch.h"
#include "core/collect/RunLog.h"
#include "core/collect/ShopPageCache.h"
#include "core/collect/Task.h"
#include "core/text/Matcher.h"

namespace quellix {
namespace {

// How long one wait for the transfers lasts before the flags are looked at
// again (they are set without a notification).
constexpr std::chrono::milliseconds kFlagPoll{50};

enum class ItemState { Pending, Row, Skipped, NoParse, Failed };

struct ItemResult {
  ItemState state = ItemState::Pending;
  RowBuffer cells;
  bool beforeStop = false;  // finished before a stop was asked for: whole
  std::string error;        // ItemState::Failed: the text of the exception
};

class RunLoop;

// An engine and the item it works on; its pages come through the loop.
class Slot final : public FetchDriver {
 public:
  explicit Slot(RunLoop& loop) : loop_(loop) {}
  bool Request(std::string url, FetchResult* out, std::coroutine_handle<> then) override;

  std::unique_ptr<CollectionEngine> engine;
  Task<> job;  // the item in progress, while busy
  bool busy = false;
  std::size_t page = 0;
  std::size_t item = 0;

 private:
  RunLoop& loop_;
};

// The run's one thread: the engines' items as coroutines, their requests in
// one FetchQueue, and the blocks and results of the page in progress.
class RunLoop {
 public:
  RunLoop(const CollectionSetup& setup, PageFetcher& fetcher, ShopPageCache& pages, RunControl& control, int workers,
          RunLog* log)
      : setup_(setup), pages_(pages), control_(control), log_(log), queue_(fetcher.MakeQueue()) {
    for (int i = 0; i < workers; ++i) {
      auto slot = std::make_unique<Slot>(*this);
      slot->engine = std::make_unique<CollectionEngine>(setup.hosts, setup.pid, setup.columns, fetcher);
      slot->engine->SetRunLog(log);
      slot->engine->SetRunControl(&control);
      slot->engine->SetFetchDriver(slot.get());
      slots_.push_back(std::move(slot));
    }
  }

  // A new page: its blocks, none begun; firstItem is the run's number of its
  // first item, pageUrl its address (for the log).
  void Post(std::vector<std::string> blocks, int firstItem, std::string pageUrl) {
    ++page_;
    firstItem_ = firstItem;
    pageUrl_ = std::move(pageUrl);
    results_.assign(blocks.size(), ItemResult{});
    begun_.assign(blocks.size(), false);
    blocks_ = std::move(blocks);
    next_ = 0;
    limit_ = blocks_.size();
  }

  // No block at or after `item` of this page is begun any more, and their
  // requests are not made.
  void Cut(std::size_t item) {
    if (item < limit_) limit_ = item;
  }

  // Drives the run until the result of `item` is known. Gives nothing
  // (Pending) when the run is aborted, or stopped before the item was begun;
  // a begun item is waited for after a stop too (its requests fail at once).
  // Nothing is handed over while the run is paused.
  ItemResult Await(std::size_t item);

  bool Request(Slot& slot, std::string url, FetchResult* out, std::coroutine_handle<> then);

 private:
  // A request of a waiting step.
  struct Asked {
    Slot* slot = nullptr;
    std::string url;
    FetchResult* out = nullptr;
    std::coroutine_handle<> then;
  };

  bool Wanted(std::size_t page, std::size_t item) const { return page == page_ && item < limit_; }
  // Whether the next block may be begun: one is left, and no pause or stop.
  bool MayBeginNext() const { return next_ < limit_ && !control_.IsPaused() && !control_.StopRequested(); }
  // The answer to a request of an item no longer wanted.
  static void GiveStopped(FetchResult* out) {
    *out = FetchResult{};
    out->error = FetchError::Stopped;
  }
  // Asks the queue (or the shop pages) for a request; true when its result
  // is there at once.
  bool Send(Asked asked);
  void OnEnded(FetchQueue::Ended ended);
  // Requests held while the run was paused go out now.
  void ReleaseHeld();
  // Whether a block may be begun now, on an engine that is free.
  bool CanStartItem() const;
  void StartItems();
  Task<> ItemJob(Slot* slot, std::string block, int number);
  // Goes on with the steps whose page came.
  void ResumeReady();
  // Waits a while for pages (or, paused with nothing in flight, for the
  // run to resume).
  void Drive();

  const CollectionSetup& setup_;
  ShopPageCache& pages_;
  RunControl& control_;
  RunLog* log_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::unique_ptr<FetchQueue> queue_;  // declared after the slots: its transfers end first

  std::size_t page_ = 0;
  int firstItem_ = 1;
  std::string pageUrl_;
  std::vector<std::string> blocks_;
  std::vector<ItemResult> results_;
  std::vector<bool> begun_;
  std::size_t next_ = 0;
  std::size_t limit_ = 0;

  std::uint64_t lastTag_ = 0;
  std::unordered_map<std::uint64_t, Asked> inFlight_;
  // Shop pages in flight, with the later requests for the same page.
  std::unordered_map<std::string, std::vector<Asked>> shopWaiters_;
  std::vector<Asked> held_;                     // asked for while paused
  std::vector<std::coroutine_handle<>> ready_;  // steps whose page came
  std::vector<FetchQueue::Ended> ended_;        // reused by every wait
};

bool Slot::Request(std::string url, FetchResult* out, std::coroutine_handle<> then) {
  return loop_.Request(*this, std::move(url), out, then);
}

bool RunLoop::Request(Slot& slot, std::string url, FetchResult* out, std::coroutine_handle<> then) {
  if (!Wanted(slot.page, slot.item)) {
    GiveStopped(out);
    return true;
  }
  Asked asked{&slot, std::move(url), out, then};
  if (control_.IsPaused()) {
    held_.push_back(std::move(asked));
    return false;
  }
  return Send(std::move(asked));
}

bool RunLoop::Send(Asked asked) {
  if (ShopPageCache::IsShopPage(asked.url)) {
    std::string kept;
    if (pages_.Find(asked.url, &kept)) {
      *asked.out = FetchResult{};
      asked.out->body = std::move(kept);
      return true;
    }
    const auto [waiters, first] = shopWaiters_.try_emplace(asked.url);
    if (!first) {
      // The page is on its way for another item.
      waiters->second.push_back(std::move(asked));
      return false;
    }
  }
  const std::uint64_t tag = ++lastTag_;
  queue_->Start(asked.url, tag);
  inFlight_.emplace(tag, std::move(asked));
  return false;
}

void RunLoop::OnEnded(FetchQueue::Ended ended) {
  const auto found = inFlight_.find(ended.tag);
  if (found == inFlight_.end()) return;
  Asked asked = std::move(found->second);
  inFlight_.erase(found);
  if (ShopPageCache::IsShopPage(asked.url)) {
    pages_.Store(asked.url, ended.result);
    std::vector<Asked> waiters;
    if (const auto entry = shopWaiters_.find(asked.url); entry != shopWaiters_.end()) {
      waiters = std::move(entry->second);
      shopWaiters_.erase(entry);
    }
    for (Asked& waiter : waiters) {
      const std::coroutine_handle<> then = waiter.then;
      // A failed page is asked for again by the next one waiting for it.
      if (Send(std::move(waiter))) ready_.push_back(then);
    }
  }
  *asked.out = std::move(ended.result);
  ready_.push_back(asked.then);
}

void RunLoop::ReleaseHeld() {
  std::vector<Asked> held = std::move(held_);
  held_.clear();
  for (Asked& asked : held) {
    const std::coroutine_handle<> then = asked.then;
    if (!Wanted(asked.slot->page, asked.slot->item)) {
      GiveStopped(asked.out);
      ready_.push_back(then);
    } else if (Send(std::move(asked))) {
      ready_.push_back(then);
    }
  }
}

bool RunLoop::CanStartItem() const {
  if (!MayBeginNext()) return false;
  for (const auto& slot : slots_) {
    if (!slot->busy) return true;
  }
  return false;
}

void RunLoop::StartItems() {
  for (const auto& slot : slots_) {
    if (!MayBeginNext()) return;
    if (slot->busy) continue;
    slot->busy = true;
    slot->page = page_;
    slot->item = next_;
    begun_[next_] = true;
    const int number = firstItem_ + static_cast<int>(next_);
    slot->job = ItemJob(slot.get(), std::move(blocks_[next_]), number);
    ++next_;
    slot->job.Start();
  }
}

Task<> RunLoop::ItemJob(Slot* slot, std::string block, int number) {
  const std::size_t page = slot->page;
  const std::size_t item = slot->item;
  ItemResult result;
  try {
    CollectionEngine& engine = *slot->engine;
    engine.ClearRowBuffer();
    engine.SetItemNumber(number);
    if (HasOverlongLine(block)) {
      // Too large to search: this item is left out, the others stay.
      if (log_ != nullptr && !control_.StopRequested()) {
        log_->Add(RunLogEntry{number, RunStep::ItemBlock, pageUrl_, RunFailure::TooLarge, 0, RunFallback::None, {}});
      }
      result.state = ItemState::Skipped;
    } else if (!co_await engine.ParseItemBlockStep(std::move(block), setup_.pid)) {
      if (log_ != nullptr && !control_.StopRequested() && Wanted(page, item)) {
        log_->Add(RunLogEntry{number, RunStep::ItemBlock, pageUrl_, RunFailure::NotParsed, 0, RunFallback::None, {}});
      }
      result.state = ItemState::NoParse;
    } else {
      co_await engine.DetailGroupsStep();
      result.cells = std::move(engine.Cells());  // cleared before the next item
      result.state = ItemState::Row;
    }
  } catch (...) {
    result.state = ItemState::Failed;
    result.error = CurrentExceptionText();
  }
  result.beforeStop = !control_.StopRequested();
  if (page == page_ && item < results_.size()) results_[item] = std::move(result);
  slot->busy = false;  // its next item replaces this coroutine
}

void RunLoop::ResumeReady() {
  while (!ready_.empty()) {
    std::vector<std::coroutine_handle<>> now = std::move(ready_);
    ready_.clear();
    for (std::coroutine_handle<> step : now) step.resume();
  }
}

void RunLoop::Drive() {
  const bool paused = control_.IsPaused();
  if (paused && queue_->Unfinished() == 0) {
    // Held here, with nothing in flight, until resumed or stopped.
    control_.WaitWhilePaused();
    ReleaseHeld();
    return;
  }
  if (!paused && !held_.empty()) return ReleaseHeld();
  if (queue_->Unfinished() == 0) {
    // Resumed since the items were last started: the next round starts them.
    if (CanStartItem()) return;
    // Every step waits, and for nothing: a fault of the loop, not of the site.
    throw std::logic_error("the run waits for no request");
  }
  ended_.clear();
  queue_->Wait(kFlagPoll, ended_);
  for (FetchQueue::Ended& ended : ended_) OnEnded(std::move(ended));
}

ItemResult RunLoop::Await(std::size_t item) {
  for (;;) {
    StartItems();
    ResumeReady();
    const bool settled = results_[item].state != ItemState::Pending || control_.Flags().abortRequested.load() ||
                         (control_.StopRequested() && !begun_[item]);
    if (settled && !control_.IsPaused()) {
      if (results_[item].state != ItemState::Pending) return std::move(results_[item]);
      return {};
    }
    Drive();
  }
}

// What ended a run that failed: the item (0: the run itself) and the text.
struct RunError {
  int item = 0;
  std::string text;
};

}  // namespace

RunOutcome RunCollection(const CollectionSetup& setup, PageFetcher& fetcher, CollectionSink& sink, RunControl& control,
                         RunLog* log) {
  int rows = 0;
  int skipped = 0;
  RunProgress progress;
  std::optional<RunError> error;
  MissingPages missing;
  try {
    const int firstPage = setup.firstPage < 1 ? 1 : setup.firstPage;
    progress = StartRun(sink, kItemsPerPage * (setup.pages >= firstPage ? setup.pages - firstPage + 1 : 0));
    // Shop pages fetched for one item serve the later items of the same shop.
    ShopPageCache shopPages(fetcher);
    const int workers = std::clamp(fetcher.Concurrency(), 1, kItemsPerPage);
    RunLoop loop(setup, fetcher, shopPages, control, workers, log);

    Matcher pageMatcher(kItemBlockPattern);
    for (int page = firstPage; page <= setup.pages; ++page) {
      control.WaitWhilePaused();
      if (control.StopRequested()) break;
      const std::string pageUrl = setup.searchBaseUrl + "&toPage=" + std::to_string(page) + "&perPageSize=40";
      ResultPageFetch tried = FetchResultPage(fetcher, pageUrl, control, log);
      const bool transient = IsTransient(tried.result);
      LoggedFetch fetched = LoggedFrom(std::move(tried.result));
      // A page tried more than once is logged by FetchResultPage, try by try.
      if (log != nullptr && fetched.body.empty() && !control.StopRequested() && !transient) {
        log->Add(RunLogEntry{0, RunStep::ResultPage, pageUrl, fetched.failure, fetched.status, RunFallback::None, {}});
      }
      if (tried.missing) {
        missing = MissingPages{page, setup.pages};
        break;
      }
      pageMatcher.SetSubject(std::move(fetched.body));
      if (pageMatcher.Subject().empty()) break;
      std::vector<std::string> blocks;
      while (pageMatcher.MatchNext()) blocks.push_back(pageMatcher.Group(0));
      const std::size_t count = blocks.size();
      const int firstItem = rows + skipped + 1;
      loop.Post(std::move(blocks), firstItem, pageUrl);

      int added = 0;
      bool ended = false;
      for (std::size_t item = 0; item < count; ++item) {
        ItemResult result = loop.Await(item);
        if (log != nullptr && result.state != ItemState::Pending) log->CountItem();
        if (result.state == ItemState::Skipped) {
          ++skipped;
          ++added;
          continue;
        }
        if (result.state != ItemState::Row) {
          // Failed (the run ends with the error), not begun before a stop,
          // aborted (the run ends) or not parsed (the rest of the page is
          // skipped).
          if (result.state == ItemState::Failed) {
            error = RunError{firstItem + static_cast<int>(item), std::move(result.error)};
          }
          loop.Cut(item);
          ended = result.state != ItemState::NoParse;
          break;
        }
        ItemRow row;
        row.cells = std::move(result.cells);
        // A receiver that fails to take the row fails the run as a step
        // would: the rows it took before stay.
        try {
          rows = HandOverRow(sink, std::move(row), progress);
        } catch (...) {
          error = RunError{firstItem + static_cast<int>(item), CurrentExceptionText()};
          ended = true;
          break;
        }
        // After a stop, the items finished before it are handed over in
        // order, then the one that was in progress (its fetches gave empty
        // text); then the run ends.
        if (control.StopRequested() && !result.beforeStop) {
          ended = true;
          break;
        }
        ++added;
      }
      if (ended || added < kItemsPerPage) break;
    }
  } catch (...) {
    error = RunError{0, CurrentExceptionText()};
  }
  if (error && log != nullptr) LogProgramError(*log, error->item, std::move(error->text));
  if (missing.Any() && !error) {
    if (log != nullptr) log->SetMissingPages(missing);
    return EndIncompleteRun(sink, log);
  }
  return EndRun(sink, rows, log, error.has_value());
}

}  // namespace quellix
