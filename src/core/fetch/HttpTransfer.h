#pragma once

// One easy handle of the fetcher and the state of its transfer in progress:
// the fixed request options, the body as it comes, and the end of a transfer
// turned into a FetchResult. curl itself ends a transfer that takes longer
// than the page limit (CURLOPT_TIMEOUT_MS) or falls below the rate floor
// (CURLOPT_LOW_SPEED_LIMIT/TIME); the read time-out, an inactivity limit in
// milliseconds, is looked at here (ShouldAbandon) before each wait, since
// curl's own low-speed check counts whole seconds and an average. Used by
// one thread at a time.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "core/fetch/CurlHandles.h"
#include "core/fetch/HttpFetcher.h"
#include "core/fetch/PageFetcher.h"

namespace quellix {

class HttpTransfer {
 public:
  using Clock = std::chrono::steady_clock;

  HttpTransfer(StopFlags& flags, const HttpFetcherOptions& options, CURLSH* share);
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;
  ~HttpTransfer() = default;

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

  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);

  StopFlags& flags_;
  const HttpFetcherOptions& options_;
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
  FetchError abandonReason_ = FetchError::None;
  char errorText_[CURL_ERROR_SIZE] = {};
};

}  // namespace quellix
