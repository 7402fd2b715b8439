#pragma once

// One easy handle of the fetcher and the state of its transfer in progress:
// the fixed request options, the body as it comes, and the end of a transfer
// turned into a FetchResult. curl itself ends a transfer that takes longer
// than the page limit (CURLOPT_TIMEOUT_MS) or falls below the rate floor
// (CURLOPT_LOW_SPEED_LIMIT/TIME); the read time-out, an inactivity limit in
// milliseconds, is looked at here (ShouldAbandon) before each wait, since
// curl's own low-speed check counts whole seconds and an average. The body
// is held against the fetcher's BodyBudget as it comes: a transfer whose
// body would take the bodies in flight together over the limit fails as too
// large. Used by one thread at a time.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "core/fetch/BodyBudget.h"
#include "core/fetch/CurlHandles.h"
#include "core/fetch/HttpFetcher.h"
#include "core/fetch/PageFetcher.h"

namespace quellix {

class HttpTransfer {
 public:
  using Clock = std::chrono::steady_clock;

  // The bodies of every transfer of a fetcher together keep within budget.
  HttpTransfer(StopFlags& flags, const HttpFetcherOptions& options, CURLSH* share, BodyBudget& budget);
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;
  ~HttpTransfer();

  bool Ready() const { return ready_; }
  CURL* Easy() const { return easy_.get(); }

  // Clears the state of the last transfer and sets the address.
  bool Begin(const std::string& url);
  // Whether the transfer in progress is to be given up (a stop, an abort,
  // or no byte within the read time-out), noting why; `now` is the time of
  // asking.
  bool ShouldAbandon(Clock::time_point now);
  bool ShouldAbandon() { return ShouldAbandon(Clock::now()); }
  // The result of the transfer: finished with curl's code, or not finished
  // (given up, or the multi handle failed).
  FetchResult End(bool finished, CURLcode code, bool multiFailed);

 private:
  bool Configure(CURLSH* share);
  // Holds `bytes` of buffer against the budget (taking what is not held
  // yet); false when the budget cannot give them.
  bool Charge(std::size_t bytes);
  // The body goes for being over the budget: noted, its buffer freed; 0 for
  // curl, which ends the transfer with a write error.
  std::size_t DropOverBudget();
  // Frees the buffer and gives its bytes back to the budget.
  void ReleaseBuffer();

  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);

  StopFlags& flags_;
  const HttpFetcherOptions& options_;
  BodyBudget& budget_;
  HeaderList headers_;  // used by easy_; outlives it
  EasyHandle easy_;
  bool ready_ = false;

  // State of the transfer in progress.
  std::string buffer_;
  std::string contentEncoding_;  // of the answer in progress (the final one, at the end)
  Clock::time_point lastActivity_;
  std::size_t received_ = 0;      // bytes of heads and bodies so far
  std::size_t seenReceived_ = 0;  // received_ when lastActivity_ was set
  bool tooLarge_ = false;
  bool crowdedOut_ = false;  // the budget of the bodies in flight was spent
  std::size_t charged_ = 0;  // bytes of buffer_ taken from the budget
  FetchError abandonReason_ = FetchError::None;
  char errorText_[CURL_ERROR_SIZE] = {};
};

}  // namespace quellix
