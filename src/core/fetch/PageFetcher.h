#pragma once

// The one operation through which the program reads the web: an address in,
// the body bytes out, empty on any failure. Collection engines take a
// PageFetcher so that tests can hand them canned pages; the real one is
// HttpFetcher (libcurl).

#include <atomic>
#include <string>

namespace quellix {

// Flags shared between the window (or terminal) thread and a run.
struct StopFlags {
  // Set by "stop": every later fetch returns empty text at once, and a
  // transfer in progress is abandoned.
  std::atomic<bool> stopRequested{false};
  // Set when the program closes: the same, and the run drops what it holds.
  std::atomic<bool> abortRequested{false};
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
  TimedOut,           // the read, connect or page time-out passed, or the rate fell below the floor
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

class PageFetcher {
 public:
  virtual ~PageFetcher() = default;
  // Body of the answer at url (gzip bodies inflated), or empty text on any
  // failure and while the stop flag is set. Never throws.
  virtual std::string FetchPage(const std::string& url) = 0;
  // The same request with the reason of a failure kept, for the run log.
  // Fetchers that only know success or failure report Transfer for an empty
  // body; a fetcher that wraps another passes the inner one's reason on.
  virtual FetchResult Fetch(const std::string& url) {
    FetchResult result;
    result.body = FetchPage(url);
    if (result.body.empty()) result.error = FetchError::Transfer;
    return result;
  }
  // How many threads may call FetchPage at once; a run keeps at most this
  // many requests in flight. 1 unless the fetcher says otherwise.
  virtual int Concurrency() const { return 1; }
};

}  // namespace quellix
