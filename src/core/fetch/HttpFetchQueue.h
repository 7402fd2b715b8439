#pragma once

// Requests in flight at once on one multi handle, driven by the thread that
// made them: at most options.connections transfers, the rest wait in order,
// and the per-host limits of the fetcher's HostGate hold. A wait is curl's
// own (curl_multi_poll) on the sockets and timers of the transfers; a stop or
// an abort asked for through the StopFlags wakes it at once
// (curl_multi_wakeup), and a flag set directly is seen when the wait ends.
// The connections stay with the multi handle for the queue's life.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/fetch/BodyBudget.h"
#include "core/fetch/CurlHandles.h"
#include "core/fetch/HostGate.h"
#include "core/fetch/HttpFetcher.h"
#include "core/fetch/HttpTransfer.h"
#include "core/fetch/PageFetcher.h"

namespace quellix {

class HttpFetchQueue final : public FetchQueue, private StopWaker {
 public:
  HttpFetchQueue(StopFlags& flags, const HttpFetcherOptions& options, CURLSH* share, HostGate& gate,
                 BodyBudget& budget);
  ~HttpFetchQueue() override;
  HttpFetchQueue(const HttpFetchQueue&) = delete;
  HttpFetchQueue& operator=(const HttpFetchQueue&) = delete;

  void Start(std::string url, std::uint64_t tag) override { waiting_.push_back(Request{std::move(url), tag}); }
  void Wait(std::chrono::milliseconds longest, std::vector<Ended>& ended) override;
  std::size_t Unfinished() const override { return waiting_.size() + active_.size(); }

 private:
  struct Request {
    std::string url;
    std::uint64_t tag = 0;
  };
  struct Active {
    std::unique_ptr<HttpTransfer> transfer;
    std::uint64_t tag = 0;
    std::string host;
  };

  // Called by StopFlags on the thread that asks for a stop.
  void Wake() noexcept override;
  bool Stopping() const { return flags_.stopRequested.load() || flags_.abortRequested.load(); }
  // Starts waiting requests while there is room and their host lets them;
  // gives how long until a request held by its host may start.
  std::chrono::milliseconds StartWaiting(std::chrono::milliseconds longest, std::vector<Ended>& ended);
  // Lets curl go on with the transfers and ends those that finished; false
  // when the multi handle failed.
  bool Perform(std::vector<Ended>& ended);
  void Finish(std::size_t index, bool finished, CURLcode code, bool multiFailed, std::vector<Ended>& ended);
  // A stop or an abort: every request ends now.
  void EndAll(std::vector<Ended>& ended);
  static Ended Failed(std::uint64_t tag, FetchError error, std::string detail = {});

  StopFlags& flags_;
  const HttpFetcherOptions& options_;
  CURLSH* share_;
  HostGate& gate_;
  BodyBudget& budget_;
  const std::size_t limit_;
  MultiHandle multi_;  // declared before the transfers: destroyed after them
  std::deque<Request> waiting_;
  std::vector<Active> active_;
  std::vector<std::unique_ptr<HttpTransfer>> idle_;
};

}  // namespace quellix
