#pragma once

// The program's HTTP client: FetchPage on libcurl.
//
// Requests go through queues (MakeQueue): a queue keeps several requests in
// flight on one multi handle of its own, driven by the thread that uses it,
// and keeps its open connections between requests. A call of FetchPage or
// Fetch takes an idle queue of the fetcher (or makes one) for its one
// request, so calls made one after the other reuse one kept-alive
// connection. All transfers share one in-memory cookie store (and the name
// cache) through a curl share handle for the life of the fetcher. Requests to
// one host are limited in number at a time and, when asked, spaced by a
// minimum interval. Requests are GET over HTTP/1.1 with fixed headers;
// redirects are followed (at most 15 in a row); only http and https addresses
// are requested or followed. curl does not decode the body: a gzip body is
// recognised by its bytes and inflated here, and so is a body announced as
// deflate (a zlib stream or raw deflate). Any failure, and every answer
// with a status of 400 or more, gives FetchPage an empty result.
//
// Stop and abort both abandon the transfers in progress and make every later
// request fail before it is sent: at once when asked for through
// StopFlags::RequestStop/RequestAbort (or RunControl), which wake the waits
// of the fetcher's queues; within a wait's slice (50 ms) when a flag is set
// directly. The page limit and the rate floor are curl's own (see
// HttpTransfer); the classes behind this one are CurlShare (cookies and
// names), HostGate (per-host limits), HttpFetchQueue (a multi handle waited
// on with curl_multi_poll) and HttpTransfer (an easy handle).
//
// Thread safety: up to options.connections threads may call FetchPage and
// Fetch at once (Concurrency()); a queue is used by one thread at a time. The
// StopFlags it reads may be set from any thread.
// curl_global_init must have been called once before the first fetcher is
// made (main does it).

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "core/fetch/PageFetcher.h"

namespace quellix {

struct HttpFetcherOptions {
  // A transfer that receives no byte for this long fails (an inactivity
  // limit, not a limit on the whole transfer).
  std::chrono::milliseconds readTimeout{24000};
  std::chrono::milliseconds connectTimeout{20000};
  long maxRedirects = 15;  // 0: redirects are not followed (FetchResult::redirect)
  // Longest body accepted, as received and after inflation; also the most
  // that the bodies of every request in flight may hold together (a page
  // that would take them over fails as too large).
  std::size_t maxBodyBytes = std::size_t{64} << 20;
  // Limit on a whole page, redirects included, however the bytes trickle in
  // (curl's CURLOPT_TIMEOUT_MS; 0: none).
  std::chrono::milliseconds pageTimeout{120000};
  // A transfer that receives fewer than minBytesPerSecond a second for as
  // long as rateWindow, rounded up to whole seconds, fails as timed out
  // (curl's CURLOPT_LOW_SPEED_LIMIT and CURLOPT_LOW_SPEED_TIME; 0: no floor).
  std::size_t minBytesPerSecond = 100;
  std::chrono::milliseconds rateWindow{30000};
  // Requests a run may keep in flight at once (1: one after the other).
  int connections = 4;
  // Requests to one host at once, and the least time between the starts of two
  // requests to one host.
  int connectionsPerHost = 4;
  std::chrono::milliseconds minInterval{0};
  // A run's result page whose failure may pass is tried again after this
  // pause, and a third time after twice as long (PageFetcher::RetryPause).
  std::chrono::milliseconds retryPause{1000};
};

class HttpFetcher final : public PageFetcher {
 public:
  explicit HttpFetcher(StopFlags& flags, HttpFetcherOptions options = {});
  ~HttpFetcher() override;
  HttpFetcher(const HttpFetcher&) = delete;
  HttpFetcher& operator=(const HttpFetcher&) = delete;

  // The body at url, or empty text on any failure (see FetchResult::Ok).
  std::string FetchPage(const std::string& url) override;

  // The same request with the reason of a failure kept.
  FetchResult Fetch(const std::string& url) override;

  // options.connections, at least 1.
  int Concurrency() const override;
  // options.retryPause.
  std::chrono::milliseconds RetryPause() const override;

  // Up to options.connections requests in flight on one thread, sharing the
  // cookies and the per-host limits with the calls above. The queue must go
  // before the fetcher.
  std::unique_ptr<FetchQueue> MakeQueue() override;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quellix
