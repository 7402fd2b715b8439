#include "core/fetch/HttpFetcher.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/fetch/BodyBudget.h"
#include "core/fetch/CurlShare.h"
#include "core/fetch/HostGate.h"
#include "core/fetch/HttpFetchQueue.h"

namespace quellix {
namespace {

// The longest wait of a call before the flags, when set without waking it,
// are looked at again.
constexpr std::chrono::milliseconds kWaitSlice{50};

}  // namespace

class HttpFetcher::Impl {
 public:
  Impl(StopFlags& flags, HttpFetcherOptions options)
      : flags_(flags),
        options_(options),
        gate_(options.connectionsPerHost, options.minInterval),
        budget_(options.maxBodyBytes) {}

  ~Impl() {
    // Every handle goes before the share it uses.
    idle_.clear();
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  FetchResult Fetch(const std::string& url);
  int Concurrency() const { return std::max(1, options_.connections); }
  std::chrono::milliseconds RetryPause() const { return options_.retryPause; }
  std::unique_ptr<HttpFetchQueue> MakeQueue() {
    return std::make_unique<HttpFetchQueue>(flags_, options_, shared_.Handle(), gate_, budget_);
  }

 private:
  StopFlags& flags_;
  const HttpFetcherOptions options_;
  CurlShare shared_;
  HostGate gate_;
  BodyBudget budget_;  // the bodies of every transfer together
  // Queues of the calls that wait for their answer, one per call at a time;
  // each keeps its connections for the next call. Declared after shared_,
  // gate_ and budget_: destroyed first.
  std::mutex idleMutex_;
  std::vector<std::unique_ptr<HttpFetchQueue>> idle_;
};

FetchResult HttpFetcher::Impl::Fetch(const std::string& url) {
  std::unique_ptr<HttpFetchQueue> queue;
  {
    std::lock_guard<std::mutex> lock(idleMutex_);
    if (!idle_.empty()) {
      queue = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!queue) queue = MakeQueue();
  // One request on a queue of its own: Wait ends it (answered, failed,
  // timed out, or given up on a stop) sooner or later.
  queue->Start(url, 0);
  std::vector<FetchQueue::Ended> ended;
  while (ended.empty()) queue->Wait(kWaitSlice, ended);
  {
    std::lock_guard<std::mutex> lock(idleMutex_);
    idle_.push_back(std::move(queue));
  }
  return std::move(ended.front().result);
}

HttpFetcher::HttpFetcher(StopFlags& flags, HttpFetcherOptions options)
    : impl_(std::make_unique<Impl>(flags, options)) {}

HttpFetcher::~HttpFetcher() = default;

std::string HttpFetcher::FetchPage(const std::string& url) {
  try {
    FetchResult result = impl_->Fetch(url);
    if (!result.Ok()) return std::string();
    return std::move(result.body);
  } catch (...) {
    // Out of memory or the like: a failed fetch like any other.
    return std::string();
  }
}

FetchResult HttpFetcher::Fetch(const std::string& url) {
  return impl_->Fetch(url);
}

int HttpFetcher::Concurrency() const {
  return impl_->Concurrency();
}

std::chrono::milliseconds HttpFetcher::RetryPause() const {
  return impl_->RetryPause();
}

std::unique_ptr<FetchQueue> HttpFetcher::MakeQueue() {
  return impl_->MakeQueue();
}

}  // namespace quellix
