/*
 * Runs a queue's requests on one curl multi handle. Wait drives everything: it starts waiting
 * requests that the host gate admits, drops abandoned transfers, polls, then lets curl work and
 * collects what finished. A request moves from waiting_ to active_ and leaves as an Ended entry
 * with its tag, while its transfer object goes to idle_ for reuse. Each active entry holds one
 * place in the shared gate, given back when it ends.
 */
#include "core/fetch/HttpFetchQueue.h"

#include <algorithm>
#include <utility>

namespace quellix {

HttpFetchQueue::HttpFetchQueue(StopFlags& flags, const HttpFetcherOptions& options, CURLSH* share, HostGate& gate,
                               BodyBudget& budget)
    : flags_(flags),
      options_(options),
      share_(share),
      gate_(gate),
      budget_(budget),
      limit_(static_cast<std::size_t>(std::max(1, options.connections))),
      multi_(curl_multi_init()) {
  flags_.AddWaker(this);
}

HttpFetchQueue::~HttpFetchQueue() {
  // No wake-up reaches the multi handle once this returns.
  flags_.RemoveWaker(this);
  // Easy handles leave the multi handle before either is freed, and the gate's places are returned
  // because the gate is shared with other queues.
  for (Active& active : active_) {
    curl_multi_remove_handle(multi_.get(), active.transfer->Easy());
    gate_.Leave(active.host);
  }
}

// curl_multi_wakeup may be called from another thread; it ends a running curl_multi_poll, or the
// next one if none is running.
void HttpFetchQueue::Wake() noexcept {
  if (multi_) curl_multi_wakeup(multi_.get());
}

FetchQueue::Ended HttpFetchQueue::Failed(std::uint64_t tag, FetchError error, std::string detail) {
  Ended done;
  done.tag = tag;
  done.result.error = error;
  done.result.detail = std::move(detail);
  return done;
}

// Goes through the waiting requests in order and skips those whose host is busy, so they do not
// hold up other hosts. Returns how long Wait may sleep: `longest`, or less when a skipped request
// may ask again sooner. `longest` must not be negative, or the clamp has no valid range.
std::chrono::milliseconds HttpFetchQueue::StartWaiting(std::chrono::milliseconds longest, std::vector<Ended>& ended) {
  std::chrono::milliseconds wait = longest;
  for (auto it = waiting_.begin(); it != waiting_.end() && active_.size() < limit_;) {
    std::string host = HostGate::HostOf(it->url);
    HostGate::Clock::time_point retryAt;
    if (!gate_.TryEnter(host, &retryAt)) {
      // Rounded up so that the queue does not wake just before the time: 0.4 ms becomes 1 ms.
      const auto untilRetry = std::chrono::ceil<std::chrono::milliseconds>(retryAt - HostGate::Clock::now());
      wait = std::clamp(untilRetry, std::chrono::milliseconds(0), wait);
      ++it;
      continue;
    }
    std::unique_ptr<HttpTransfer> transfer;
    if (!idle_.empty()) {
      transfer = std::move(idle_.back());
      idle_.pop_back();
    } else {
      transfer = std::make_unique<HttpTransfer>(flags_, options_, share_, budget_);
    }
    if (!multi_ || !transfer->Ready()) {
      ended.push_back(Failed(it->tag, FetchError::Transfer, "the HTTP client could not be set up"));
    } else if (!transfer->Begin(it->url) || curl_multi_add_handle(multi_.get(), transfer->Easy()) != CURLM_OK) {
      ended.push_back(Failed(it->tag, FetchError::Transfer));
    } else {
      active_.push_back(Active{std::move(transfer), it->tag, std::move(host)});
      it = waiting_.erase(it);
      continue;
    }
    // The request failed after it had entered the gate, so its place is returned here; the
    // transfer is kept for reuse.
    gate_.Leave(host);
    idle_.push_back(std::move(transfer));
    it = waiting_.erase(it);
  }
  return wait;
}

// Erasing shifts the later entries down by one, so callers go from the back or leave their loop
// after a call.
void HttpFetchQueue::Finish(std::size_t index, bool finished, CURLcode code, bool multiFailed,
                            std::vector<Ended>& ended) {
  Active active = std::move(active_[index]);
  active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(index));
  // Removing a handle whose transfer did not finish closes its connection.
  curl_multi_remove_handle(multi_.get(), active.transfer->Easy());
  gate_.Leave(active.host);
  Ended done;
  done.tag = active.tag;
  done.result = active.transfer->End(finished, code, multiFailed);
  ended.push_back(std::move(done));
  idle_.push_back(std::move(active.transfer));
}

void HttpFetchQueue::EndAll(std::vector<Ended>& ended) {
  // Applies to requests that were still waiting; those in flight get their result from their own
  // transfer.
  const FetchError before = flags_.stopRequested.load() ? FetchError::Stopped : FetchError::Aborted;
  for (const Request& request : waiting_) ended.push_back(Failed(request.tag, before));
  waiting_.clear();
  while (!active_.empty()) {
    active_.back().transfer->ShouldAbandon();  // notes why: the stop
    Finish(active_.size() - 1, false, CURLE_OK, false, ended);
  }
}

bool HttpFetchQueue::Perform(std::vector<Ended>& ended) {
  int running = 0;
  const bool ok = curl_multi_perform(multi_.get(), &running) == CURLM_OK;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    for (std::size_t i = 0; i < active_.size(); ++i) {
      if (active_[i].transfer->Easy() == message->easy_handle) {
        // The code is passed by value because curl's message does not outlive the removal of its
        // handle inside Finish.
        Finish(i, true, message->data.result, false, ended);
        break;
      }
    }
  }
  return ok;
}

void HttpFetchQueue::Wait(std::chrono::milliseconds longest, std::vector<Ended>& ended) {
  if (Stopping()) return EndAll(ended);
  const std::chrono::milliseconds wait = StartWaiting(longest, ended);
  const HttpTransfer::Clock::time_point now = HttpTransfer::Clock::now();
  // Backwards, so an entry moved by the erase has been checked already: ending index 2 of 4 moves
  // entry 3 to 2.
  for (std::size_t i = active_.size(); i-- > 0;) {
    if (active_[i].transfer->ShouldAbandon(now)) Finish(i, false, CURLE_OK, false, ended);
  }
  // Nothing in flight and nothing waiting: no reason to wait.
  if (active_.empty() && waiting_.empty()) return;
  // curl waits on the transfers' sockets for at most `wait`, less when one of
  // its own timers (a transfer just added, a time-out) is due sooner; a stop
  // wakes it. Requests that ended already are given back without a wait.
  const int waitMs = ended.empty() ? static_cast<int>(wait.count()) : 0;
  const bool polled = curl_multi_poll(multi_.get(), nullptr, 0, waitMs, nullptr) == CURLM_OK;
  // The poll may have been ended by a stop, so this is asked again before more work is done.
  if (Stopping()) return EndAll(ended);
  // Every remaining request is held by the gate; the poll served as the pause until the next try.
  if (active_.empty()) return;
  // Perform runs even after a failed poll, so transfers that did finish keep their own results;
  // the rest end as failures of the multi handle.
  if (!Perform(ended) || !polled) {
    while (!active_.empty()) Finish(active_.size() - 1, false, CURLE_OK, true, ended);
  }
}

}  // namespace quellix
