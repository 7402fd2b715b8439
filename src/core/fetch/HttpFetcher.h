#pragma once

// The program's HTTP client: FetchPage on libcurl.
//
// One fetcher owns one curl easy handle (and the multi handle that drives it),
// reused for every request, so open connections are kept and all requests
// share one in-memory cookie store for the life of the fetcher. Requests are
// GET over HTTP/1.1 with fixed headers; redirects are followed (at most 15 in
// a row); only http and https addresses are requested or followed. curl does
// not decode the body: a gzip body is recognised by its bytes and inflated
// here. Any failure, and every answer with a status of 400 or more, gives
// FetchPage an empty result.
//
// Thread safety: a fetcher is used by one thread at a time (the worker of the
// run in progress). The StopFlags it reads may be set from any thread.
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
  long maxRedirects = 15;
  // Longest body accepted, as received and after inflation.
  std::size_t maxBodyBytes = std::size_t{64} << 20;
};

// Why a fetch gave no usable body. The server's own answer (any status) is
// FetchError::None; the status tells the rest.
enum class FetchError {
  None,
  Stopped,            // the stop flag was set: nothing was sent
  Aborted,            // the abort flag ended the transfer
  BadAddress,         // the address could not be parsed
  UnsupportedScheme,  // an address or redirect target other than http or https
  Connect,            // no connection: refused, unreachable, unknown host
  TimedOut,           // the read or connect time-out passed
  TooManyRedirects,
  TooLarge,  // the body, as received or inflated, is over the limit
  Transfer,  // the connection broke or the answer was malformed
  Damaged,   // a gzip body that does not inflate
};

const char* FetchErrorText(FetchError error);

struct FetchResult {
  FetchError error = FetchError::None;
  long status = 0;        // HTTP status of the final answer, 0 when none came
  std::string body;       // body of the final answer, inflated where it applies
  bool inflated = false;  // the body arrived gzip-compressed
  std::string detail;     // curl's message on a transport failure

  // What FetchPage passes on: a complete answer with a status below 400.
  bool Ok() const { return error == FetchError::None && status < 400; }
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
  FetchResult Fetch(const std::string& url);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quellix
