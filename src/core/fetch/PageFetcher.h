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

class PageFetcher {
 public:
  virtual ~PageFetcher() = default;
  // Body of the answer at url (gzip bodies inflated), or empty text on any
  // failure and while the stop flag is set. Never throws.
  virtual std::string FetchPage(const std::string& url) = 0;
  // How many threads may call FetchPage at once; a run keeps at most this
  // many requests in flight. 1 unless the fetcher says otherwise.
  virtual int Concurrency() const { return 1; }
};

}  // namespace quellix
